#include "relatorio/servico.hpp"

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

namespace {

// Why a declaration file that is there could not be read; mlNenhum when
// there is none, or it was read (with data or empty).
TMotivoLeitura MotivoIlegivel(const TLeituraDeclaracao& leitura) {
    return leitura.Ilegivel() ? leitura.Motivo : TMotivoLeitura::mlNenhum;
}

// The failure of a report whose exercise has no declaration to report on: a
// file that is there but could not be read is named with the reason its row
// shows, and the advice fits that reason; otherwise the declaration is
// missing and must be imported.
TErroDominio ErroSemDeclaracao(int exercicio, const TLeituraDeclaracao& leitura) {
    const std::string ano = std::to_string(exercicio);
    const TMotivoLeitura motivo = MotivoIlegivel(leitura);
    // A folder that could not be listed leaves no file to name: the folder
    // is named instead.
    const std::string arquivo =
        (leitura.Local.Arquivo.empty() ? leitura.Local.Pasta : leitura.Local.Arquivo).string();
    if (motivo == TMotivoLeitura::mlNenhum)
        return TErroDominio::Criar("E-REL-001",
                                   "O exercício " + ano + " não tem declaração com dados neste computador.",
                                   "Importe a declaração daquele ano no programa da Receita.");
    // Without its index the exercise's declarations cannot be told apart:
    // the failure is the index's, in the words of the declarant list.
    if (motivo == TMotivoLeitura::mlIndiceIlegivel)
        return TErroDominio::Criar("E-REL-001",
                                   "Não foi possível ler o índice de declarações do exercício " + ano + ".",
                                   "Verifique o arquivo " + leitura.Local.Instalacao.ArquivoIndice.string() +
                                       " do programa da Receita.");
    std::string detalhe;
    switch (motivo) {
        case TMotivoLeitura::mlEmUso:
            detalhe = "O programa da Receita está usando o arquivo. Feche-o e tente de novo.";
            break;
        case TMotivoLeitura::mlSemPermissao:
            detalhe = "Seu usuário não pode ler o arquivo. Verifique as permissões de " + arquivo + ".";
            break;
        case TMotivoLeitura::mlFalhaLeitura:
            detalhe = "Tente de novo. Se o erro continuar, verifique o arquivo " + arquivo +
                      " e o disco onde ele está.";
            break;
        case TMotivoLeitura::mlIncompleto:
            detalhe =
                "Se o programa da Receita estiver gravando a declaração, espere terminar, feche-o e tente de "
                "novo. Caso contrário, abra a declaração no programa da Receita e grave-a de novo.";
            break;
        case TMotivoLeitura::mlNaoXml:
            detalhe =
                "O arquivo não contém uma declaração. Abra a declaração no programa da Receita e grave-a "
                "de novo.";
            break;
        case TMotivoLeitura::mlForaDaFaixa:
            detalhe =
                "Os valores do arquivo somam mais do que o Quenvar consegue calcular. Abra a declaração no "
                "programa da Receita, confira os valores e grave-a de novo.";
            break;
        case TMotivoLeitura::mlXmlInvalido:
        default:
            detalhe =
                "O arquivo está danificado. Abra a declaração no programa da Receita e grave-a de novo.";
            break;
    }
    return TErroDominio::Criar(
        "E-REL-001",
        "A declaração do exercício " + ano +
            " está neste computador, mas não pôde ser lida: " + TextoMotivoLeitura(motivo) + ".",
        detalhe);
}

// Whether a declaration's amounts add up beyond the money range (only a
// damaged file): such a declaration has no figures for the reports, and is
// named with that reason, as its row in the lists is.
bool ValoresForaDaFaixa(const TDeclaracao& declaracao) {
    try {
        TMontadorDeSerie().Montar({}, {}, {{0, &declaracao}}, 0, 1);
        TAnalisadorPatrimonio().Analisar(&declaracao, nullptr);
        return false;
    } catch (const ETransbordoValor&) {
        return true;
    }
}

}  // namespace

TServicoRelatorios::TServicoRelatorios(std::shared_ptr<IFileSystem> fs, std::string_view raiz)
    : FS(std::move(fs)), raiz_(raiz) {}

std::filesystem::path TServicoRelatorios::PastaRelatorios() const {
    return PastaPadraoRelatorios();
}

std::unique_ptr<TDeclaracao> TServicoRelatorios::CarregarDeclaracao(int exercicio, const TCpf& cpf) const {
    TMotivoLeitura motivo;
    return CarregarDeclaracao(exercicio, cpf, motivo);
}

std::unique_ptr<TDeclaracao> TServicoRelatorios::CarregarDeclaracao(int exercicio, const TCpf& cpf,
                                                                    TMotivoLeitura& motivo) const {
    TLeitorRfb leitor(FS, raiz_);
    TLeituraDeclaracao leitura = LerDeclaracao(leitor, exercicio, cpf);
    motivo = MotivoIlegivel(leitura);
    return std::move(leitura.Declaracao);
}

TLeituraDeclaracao TServicoRelatorios::LerDeclaracao(TLeitorRfb& leitor, int exercicio, const TCpf& cpf) {
    // The reader's choice of index entry and file is the one the windows
    // show, so a report never describes another file than the window's, and
    // its reason for a file it could not read is the one the rows show.
    TLeituraDeclaracao leitura = leitor.LerDeclaracao(exercicio, cpf, false);
    if (leitura.Ok() && ValoresForaDaFaixa(*leitura.Declaracao)) {
        leitura.Situacao = TSituacaoLeitura::slXmlInvalido;
        leitura.Motivo = TMotivoLeitura::mlForaDaFaixa;
    }
    if (!leitura.Ok()) leitura.Declaracao.reset();
    return leitura;
}

bool TServicoRelatorios::Gerar(TTipoRelatorio tipo, const std::string& nome, const TCpf& cpf, int exercicio,
                               std::filesystem::path& caminho, TErroDominio& erro) const {
    caminho.clear();
    erro.Limpar();

    // One search of the installations for the five exercises.
    TLeitorRfb leitor(FS, raiz_);
    std::vector<TLeituraDeclaracao> leituras;
    std::vector<TDeclaracaoDoAno> anos;
    for (int i = 0; i < AnosDaSerie; ++i) {
        leituras.push_back(LerDeclaracao(leitor, exercicio - i, cpf));
        anos.push_back({exercicio - i, leituras.back().Declaracao.get()});
    }
    const TDeclaracao* atual = leituras.empty() ? nullptr : leituras.front().Declaracao.get();
    if (atual == nullptr) {
        erro = ErroSemDeclaracao(exercicio,
                                 leituras.empty() ? TLeituraDeclaracao() : std::move(leituras.front()));
        return false;
    }
    const TDeclaracao* anterior = leituras.size() >= 2 ? leituras[1].Declaracao.get() : nullptr;

    const TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(*atual);
    TResultadoPatrimonio patrimonio = TAnalisadorPatrimonio().Analisar(atual, anterior);
    TSerieAnos serie = TMontadorDeSerie().Montar(cpf.Digitos, nome, anos, exercicio, AnosDaSerie);
    // An earlier year whose file is there but could not be read is named in
    // the series with its reason, not left as a year to import.
    TIlegiveisDaSerie ilegiveis;
    for (size_t i = 1; i < leituras.size(); ++i)
        if (const TMotivoLeitura motivo = MotivoIlegivel(leituras[i]); motivo != TMotivoLeitura::mlNenhum)
            ilegiveis[exercicio - static_cast<int>(i)] = motivo;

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
            r->DefinirSerie(std::move(serie), std::move(ilegiveis));
            relatorio = r;
            break;
        }
        case TTipoRelatorio::trPatrimonio: {
            auto r = std::make_shared<TRelatorioPatrimonio>(ctx, std::move(serie));
            r->DefinirAnalise(std::move(patrimonio));
            r->DefinirIlegiveis(std::move(ilegiveis));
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
