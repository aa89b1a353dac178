#include "relatorio/servico.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "analise/serie.hpp"
#include "infra/db.hpp"
#include "relatorio/caixa.hpp"
#include "relatorio/patrimonio.hpp"
#include "relatorio/preparacao.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

TServicoRelatorios::TServicoRelatorios(std::shared_ptr<IFileSystem> fs, std::string_view raiz)
    : FS(std::move(fs)), raiz_(raiz) {}

std::filesystem::path TServicoRelatorios::PastaRelatorios() const {
    return PastaPadraoRelatorios();
}

std::unique_ptr<TDeclaracao> TServicoRelatorios::CarregarDeclaracao(int exercicio, const TCpf& cpf) const {
    TLeitorRfb leitor(FS, raiz_);
    return CarregarDeclaracao(leitor, exercicio, cpf);
}

std::unique_ptr<TDeclaracao> TServicoRelatorios::CarregarDeclaracao(TLeitorRfb& leitor, int exercicio,
                                                                    const TCpf& cpf) {
    // The reader's choice of index entry and file is the one the windows
    // show, so a report never describes another file than the window's.
    TLeituraDeclaracao leitura = leitor.LerDeclaracao(exercicio, cpf, false);
    if (!leitura.Ok()) return nullptr;
    return std::move(leitura.Declaracao);
}

bool TServicoRelatorios::Gerar(TTipoRelatorio tipo, const std::string& nome, const TCpf& cpf, int exercicio,
                               std::filesystem::path& caminho, TErroDominio& erro) const {
    caminho.clear();
    erro.Limpar();

    // One search of the installations for the five exercises.
    TLeitorRfb leitor(FS, raiz_);
    std::vector<std::unique_ptr<TDeclaracao>> declaracoes;
    std::vector<TDeclaracaoDoAno> anos;
    for (int i = 0; i < AnosDaSerie; ++i) {
        declaracoes.push_back(CarregarDeclaracao(leitor, exercicio - i, cpf));
        anos.push_back({exercicio - i, declaracoes.back().get()});
    }
    const TDeclaracao* atual = declaracoes.empty() ? nullptr : declaracoes.front().get();
    if (atual == nullptr) {
        char mensagem[128];
        std::snprintf(mensagem, sizeof mensagem,
                      "O exercício %d não tem declaração com dados neste computador.", exercicio);
        erro = TErroDominio::Criar("E-REL-001", mensagem,
                                   "Importe a declaração daquele ano no programa da Receita.");
        return false;
    }
    const TDeclaracao* anterior = declaracoes.size() >= 2 ? declaracoes[1].get() : nullptr;

    const TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(*atual);
    TResultadoPatrimonio patrimonio = TAnalisadorPatrimonio().Analisar(atual, anterior);
    TSerieAnos serie = TMontadorDeSerie().Montar(cpf.Digitos, nome, anos, exercicio, AnosDaSerie);

    TContextoRelatorio ctx;
    ctx.Cpf = cpf;
    ctx.Nome = nome;
    ctx.Exercicio = exercicio;
    ctx.AnoBase = AnoBaseDoExercicio(exercicio);
    ctx.GeradoEm = Relogio ? Relogio() : TDataHora::De(AgoraLocal());

    std::shared_ptr<IRelatorio> relatorio;
    switch (tipo) {
        case TTipoRelatorio::trCaixa: {
            auto r = std::make_shared<TRelatorioCaixa>(ctx, caixa, atual);
            r->DefinirSerie(std::move(serie));
            relatorio = r;
            break;
        }
        case TTipoRelatorio::trPatrimonio: {
            auto r = std::make_shared<TRelatorioPatrimonio>(ctx, std::move(serie));
            r->DefinirAnalise(std::move(patrimonio));
            relatorio = r;
            break;
        }
        default: {
            auto r = std::make_shared<TRelatorioPreparacao>(ctx, *atual);
            r->DefinirAnalise(caixa);
            relatorio = r;
            break;
        }
    }

    caminho = PastaRelatorios() / (relatorio->NomeArquivo() + ".pdf");
    try {
        relatorio->GerarEmArquivo(caminho);
    } catch (const std::exception& e) {
        erro = TErroDominio::Criar("E-REL-002", "Não foi possível gravar o relatório.", e.what());
        return false;
    }
    return true;
}

bool TServicoRelatorios::GerarTodos(const std::string& nome, int exercicio, const TCpf& cpf,
                                    std::vector<std::filesystem::path>& caminhos, TErroDominio& erro) const {
    caminhos.clear();
    TErroDominio primeiro;
    for (TTipoRelatorio tipo :
         {TTipoRelatorio::trCaixa, TTipoRelatorio::trPatrimonio, TTipoRelatorio::trPreparacao}) {
        std::filesystem::path caminho;
        TErroDominio e;
        if (Gerar(tipo, nome, cpf, exercicio, caminho, e))
            caminhos.push_back(caminho);
        else if (!primeiro.Ocorreu())
            primeiro = e;
    }
    erro = primeiro;
    return !caminhos.empty();
}

}  // namespace quenvar
