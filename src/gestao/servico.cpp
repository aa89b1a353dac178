#include "gestao/servico.hpp"

#include <unordered_map>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "infra/exercicio.hpp"

namespace quenvar {

std::string TextoProgresso(int atual, int total, const std::string& nome) {
    return "Lendo " + std::to_string(atual) + " de " + std::to_string(total) + " \xE2\x80\x94 " + nome;
}

TServicoGestao::TServicoGestao(std::shared_ptr<IFileSystem> fs, TBancoQuenvar& banco,
                               std::shared_ptr<IArmazemTexto> armazem, std::string_view raiz)
    : fs_(std::move(fs)), banco_(banco), armazem_(std::move(armazem)) {
    leitor_ = std::make_unique<TLeitorRfb>(fs_, raiz);
    motor_ = std::make_unique<TMotorRegras>();
    silenciamentos_ = std::make_unique<TRepositorioSilenciamentos>(armazem_, "silenciamentos.json");
    marcacoes_ = std::make_unique<TRepositorioMarcacoes>(armazem_, "marcacoes.json");
    grupos_ = std::make_unique<TRepositorioGrupos>(armazem_, "grupos.json");
    gestao_ = std::make_unique<TRepositorioGestao>(banco_);
    calculadora_ = std::make_unique<TCalculadoraHonorarios>();
}

// The owned objects go in the reverse order of their creation.
TServicoGestao::~TServicoGestao() {
    calculadora_.reset();
    gestao_.reset();
    grupos_.reset();
    marcacoes_.reset();
    silenciamentos_.reset();
    motor_.reset();
    leitor_.reset();
}

bool TServicoGestao::CarregarCarteira(TCarteira& linhas, TErroDominio& erro) {
    linhas.clear();
    erro.Limpar();
    leitor_->Recarregar();
    exercicio_ = EscolherExercicio(leitor_->Exercicios());
    if (exercicio_ == 0) {
        erro = TErroDominio::Criar("E-GEST-001", "Nenhuma instalacao do programa da Receita foi encontrada.",
                                   "Informe a pasta do programa da Receita em Configuracoes.");
        return false;
    }
    const TTabelaPrecos tabela = gestao_->CarregarPrecos();
    // One load: the index is parsed once and each folder listed once.
    const TLeitorRfb::TCarga carga(*leitor_);
    std::vector<TItemIndice> indice;
    if (!leitor_->LerIndice(exercicio_, indice, erro)) return false;

    // One row per taxpayer: the entries of one CPF are gathered at the place
    // of the first, so that the summary never counts a fee, a settlement or a
    // payment twice. Entries without a CPF stay one row each.
    std::vector<std::vector<size_t>> grupos;
    std::unordered_map<std::string, size_t> grupoDoCpf;
    for (size_t i = 0; i < indice.size(); ++i) {
        const std::string& digitos = indice[i].Cpf.Digitos;
        if (!digitos.empty()) {
            const auto [it, novo] = grupoDoCpf.emplace(digitos, grupos.size());
            if (!novo) {
                grupos[it->second].push_back(i);
                continue;
            }
        }
        grupos.push_back({i});
    }

    const int total = static_cast<int>(grupos.size());
    linhas.reserve(grupos.size());
    for (size_t g = 0; g < grupos.size(); ++g) {
        const std::vector<size_t>& posicoes = grupos[g];
        size_t escolhida = posicoes.front();
        if (posicoes.size() > 1) {
            // The entry the reader tries first speaks for the taxpayer.
            std::vector<TItemIndice> doCpf;
            for (size_t p : posicoes) doCpf.push_back(indice[p]);
            const auto ordem = CandidatosDoCpf(doCpf, indice[escolhida].Cpf);
            if (!ordem.empty()) escolhida = posicoes[ordem.front()];
        }
        if (OnProgresso) OnProgresso(static_cast<int>(g) + 1, total, indice[escolhida].Nome);
        linhas.push_back(MontarLinha(indice[escolhida], tabela));
    }
    return true;
}

TLinhaCarteira TServicoGestao::MontarLinha(const TItemIndice& entrada, const TTabelaPrecos& tabela) {
    TLinhaCarteira linha;
    linha.Cpf = entrada.Cpf;
    linha.Nome = entrada.Nome;
    linha.Exercicio = exercicio_;
    linha.TipoDeclaracao = entrada.TipoDeclaracao;
    linha.Resultado = entrada.ResultadoDeclaracao;
    linha.Grupos = grupos_->NomesDosGrupos(entrada.Cpf.Digitos);
    linha.Descoberto = TValor::Zero();

    TLeituraDeclaracao leitura = leitor_->LerDeclaracao(exercicio_, entrada.Cpf);
    linha.Transmitida = leitura.ReciboConfere;
    linha.TemDeclaracao = leitura.Ok();
    linha.Leitura = leitura.Situacao;
    if (leitura.Ok()) {
        const TDeclaracao& decl = *leitura.Declaracao;
        linha.ImpostoRestituir = decl.Resumo.CalculoImposto.impostoRestituir;
        linha.SaldoImpostoPagar = decl.Resumo.CalculoImposto.saldoImpostoPagar;
        TContextoAvaliacao ctx;
        ctx.Declaracao = &decl;
        ctx.TemArquivoRec = leitura.TemArquivoRec;
        ctx.DataReferencia = Relogio ? Relogio() : AgoraLocal();
        ctx.Caixa = TAnalisadorCaixa().Analisar(decl);
        ctx.Patrimonio = TAnalisadorPatrimonio().Analisar(&decl, nullptr);
        ctx.Marcacoes = marcacoes_->Pendentes(linha.Cpf.Digitos, exercicio_);
        motor_->DefinirSilenciamentos(silenciamentos_->DoContribuinte(linha.Cpf.Digitos, exercicio_));
        const TResultadoRegras regras = motor_->Avaliar(ctx);
        linha.SobraCaixa = ctx.Caixa.Sobra;
        linha.Descoberto = ctx.Caixa.Descoberto;
        linha.Pendencias = regras.Impeditivas + regras.Atencoes;
        linha.Impeditivas = regras.Impeditivas;
        linha.ResumoPendencias = regras.Resumo();
        linha.Honorario = calculadora_->Calcular(&decl, tabela);
    }
    linha.Situacao = SituacaoDeclaracao(linha.Transmitida, linha.Pendencias > 0);
    leitura.Declaracao.reset();
    LerCobranca(linha);
    return linha;
}

void TServicoGestao::LerCobranca(TLinhaCarteira& linha) {
    const std::string& cpf = linha.Cpf.Digitos;
    // Entries without a valid CPF would all share the billing stored under
    // the empty key, and the summary would count it once per such row.
    if (cpf.empty()) {
        linha.Honorario.ValorCombinado = TValor::Vazio();
        linha.Honorario.ObservacaoCombinado.clear();
        linha.Fechamento = NovoFechamento(cpf, exercicio_);
        return;
    }
    linha.Honorario.ValorCombinado = gestao_->LerHonorario(cpf, exercicio_);
    linha.Honorario.ObservacaoCombinado = gestao_->LerObservacaoHonorario(cpf, exercicio_);
    linha.Fechamento = gestao_->LerFechamento(cpf, exercicio_);
}

void TServicoGestao::AtualizarCobranca(TCarteira& linhas) {
    const TTabelaPrecos tabela = gestao_->CarregarPrecos();
    for (TLinhaCarteira& linha : linhas) {
        CalcularHonorario(linha.Honorario, tabela);
        LerCobranca(linha);
    }
}

}  // namespace quenvar
