/*
 * Runs the cash and wealth analyses over one declaration already read, then the rules engine, fed
 * with the taxpayer's pending markings and silenced rules; amounts beyond the money range come
 * back as a flag instead of an exception.
 */
#include "gestao/avaliacao.hpp"

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"

namespace quenvar {

TAvaliacaoDeclaracao AvaliarDeclaracao(const TLeituraDeclaracao& leitura, const std::string& cpf, int exercicio,
                                        double dataReferencia, TMotorRegras& motor,
                                        TRepositorioMarcacoes& marcacoes,
                                        TRepositorioSilenciamentos& silenciamentos) {
    TAvaliacaoDeclaracao avaliacao;
    try {
        const TDeclaracao& decl = *leitura.Declaracao;
        TContextoAvaliacao ctx{};
        ctx.Declaracao = &decl;
        ctx.TemArquivoRec = leitura.TemArquivoRec;
        ctx.DataReferencia = dataReferencia;
        ctx.Marcacoes = marcacoes.Pendentes(cpf, exercicio);
        ctx.Caixa = TAnalisadorCaixa().Analisar(decl);
        // The previous year is not given here; Carregar in the taxpayer's series passes it when it
        // could be read.
        ctx.Patrimonio = TAnalisadorPatrimonio().Analisar(&decl, nullptr);
        motor.DefinirSilenciamentos(silenciamentos.DoContribuinte(cpf, exercicio));
        avaliacao.Regras = motor.Avaliar(ctx);
        avaliacao.Caixa = ctx.Caixa;
    } catch (const ETransbordoValor&) {
        // Back to defaults, so that the flag stands beside empty Caixa and Regras.
        avaliacao = TAvaliacaoDeclaracao{};
        avaliacao.ForaDaFaixa = true;
    }
    return avaliacao;
}

}  // namespace quenvar
