#include "gestao/servico.hpp"

#include "gestao/avaliacao.hpp"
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

    // One row per taxpayer, at the place of its first entry, so that the
    // summary never counts a fee, a settlement or a payment twice.
    const std::vector<size_t> escolhidas = UmaEntradaPorContribuinte(indice);
    const int total = static_cast<int>(escolhidas.size());
    linhas.reserve(escolhidas.size());
    std::optional<TCobrancasExercicio> cobrancas;
    for (size_t g = 0; g < escolhidas.size(); ++g) {
        const TItemIndice& entrada = indice[escolhidas[g]];
        if (OnProgresso) OnProgresso(static_cast<int>(g) + 1, total, entrada.Nome);
        linhas.push_back(MontarLinha(entrada, tabela, cobrancas));
    }
    return true;
}

TLinhaCarteira TServicoGestao::MontarLinha(const TItemIndice& entrada, const TTabelaPrecos& tabela,
                                           std::optional<TCobrancasExercicio>& cobrancas) {
    TLinhaCarteira linha;
    linha.Cpf = entrada.Cpf;
    linha.Nome = entrada.Nome;
    linha.Exercicio = exercicio_;
    linha.TipoDeclaracao = entrada.TipoDeclaracao;
    linha.Resultado = entrada.ResultadoDeclaracao;
    linha.Grupos = grupos_->NomesDosGrupos(entrada.Cpf.Digitos);
    linha.Descoberto = TValor::Zero();

    // The portfolio shows no delivery date: the receipts are only looked for.
    TLeituraDeclaracao leitura = leitor_->LerDeclaracao(exercicio_, entrada.Cpf, false);
    linha.Transmitida = leitura.ReciboConfere;
    linha.TemDeclaracao = leitura.Ok();
    linha.Leitura = leitura.Situacao;
    TMotivoLeitura motivo = leitura.Motivo;
    if (leitura.Ok()) {
        const TAvaliacaoDeclaracao avaliacao =
            AvaliarDeclaracao(leitura, linha.Cpf.Digitos, exercicio_, Relogio ? Relogio() : AgoraLocal(), *motor_,
                              *marcacoes_, *silenciamentos_);
        if (avaliacao.ForaDaFaixa) {
            linha.TemDeclaracao = false;
            linha.Leitura = TSituacaoLeitura::slXmlInvalido;
            motivo = TMotivoLeitura::mlForaDaFaixa;
        } else {
            const TCalculoImposto& calculo = leitura.Declaracao->Resumo.CalculoImposto;
            linha.ImpostoRestituir = calculo.impostoRestituir;
            linha.SaldoImpostoPagar = calculo.saldoImpostoPagar;
            linha.SobraCaixa = avaliacao.Caixa.Sobra;
            linha.Descoberto = avaliacao.Caixa.Descoberto;
            linha.Pendencias = avaliacao.Regras.Impeditivas + avaliacao.Regras.Atencoes;
            linha.Impeditivas = avaliacao.Regras.Impeditivas;
            linha.ResumoPendencias = avaliacao.Regras.Resumo();
        }
    }
    // Outside the evaluation: a fee beyond the range comes from the office's
    // price table, not from this declaration, and is the window's to tell.
    if (linha.TemDeclaracao) linha.Honorario = calculadora_->Calcular(leitura.Declaracao.get(), tabela);
    if (linha.Ilegivel()) {
        // Never shown as clean: the reader's reason stands in the pending
        // items and the row waits with the pending ones.
        linha.ResumoPendencias = TextoMotivoLeitura(motivo);
        linha.Situacao = TSituacaoDeclaracao::sdComPendencias;
    } else {
        linha.Situacao = SituacaoDeclaracao(linha.Transmitida, linha.Pendencias > 0);
    }
    leitura.Declaracao.reset();
    LerCobranca(linha, cobrancas);
    return linha;
}

void TServicoGestao::LerCobranca(TLinhaCarteira& linha, std::optional<TCobrancasExercicio>& cobrancas) {
    const std::string& cpf = linha.Cpf.Digitos;
    // Entries without a valid CPF would all share the billing stored under
    // the empty key, and the summary would count it once per such row.
    if (cpf.empty()) {
        linha.Honorario.ValorCombinado = TValor::Vazio();
        linha.Honorario.ObservacaoCombinado.clear();
        linha.Fechamento = NovoFechamento(cpf, exercicio_);
        return;
    }
    if (!cobrancas) cobrancas = gestao_->LerCobrancas(exercicio_);
    TCobranca cobranca = cobrancas->De(cpf);
    linha.Honorario.ValorCombinado = cobranca.Honorario;
    linha.Honorario.ObservacaoCombinado = std::move(cobranca.ObservacaoHonorario);
    linha.Fechamento = std::move(cobranca.Fechamento);
}

void TServicoGestao::AtualizarCobranca(TCarteira& linhas) {
    const TTabelaPrecos tabela = gestao_->CarregarPrecos();
    std::optional<TCobrancasExercicio> cobrancas;
    for (TLinhaCarteira& linha : linhas) {
        CalcularHonorario(linha.Honorario, tabela);
        LerCobranca(linha, cobrancas);
    }
}

}  // namespace quenvar
