/*
 * Turns the results of report and print commands into Portuguese message texts, from the arguments
 * alone and with no state kept, leaving the caller to show them and act on any answer.
 */
#include "ui/relacao_logica.hpp"

namespace quenvar {

const char* const kSemImpressora =
    "Nenhuma impressora instalada neste computador.\r\n\r\nEscolha um relatorio no menu para gerar o PDF.";
const char* const kSelecioneContribuinte = "Selecione um contribuinte na lista.";
const char* const kSelecioneParaGrupos = "Selecione um contribuinte na lista para escolher os grupos dele.";
const char* const kSelecioneParaRelatorio = "Selecione um contribuinte na lista para gerar o relatorio.";

std::string TextoFalhaRelatorio(const TErroDominio& erro) {
    // The two parts are joined unconditionally, so an empty Detalhe still leaves the line breaks
    // after the message.
    return erro.Mensagem + "\r\n\r\n" + erro.Detalhe;
}

std::string PerguntaAbrirRelatorio(const std::filesystem::path& caminho) {
    return "Relatorio gerado em:\r\n" + caminho.string() +
           "\r\n\r\nDeseja abrir agora? Use Ctrl+P no visualizador para imprimir.";
}

TAvisoImpressao AvisoDaImpressao(int impressos, int gerados, const std::string& nome) {
    // The order of the tests matters: 3 of 3 stops here, 2 of 3 falls to the partial warning and 0
    // of 3 to the folder question. 0 of 0 also stops here.
    if (impressos >= gerados)
        return {TTipoAvisoImpressao::taInformar,
                std::to_string(impressos) + " relatorios de " + nome + " enviados para a impressora padrao."};
    if (impressos > 0)
        return {TTipoAvisoImpressao::taAvisar, std::to_string(impressos) + " de " + std::to_string(gerados) +
                                                   " relatorios foram enviados para a impressora."};
    return {
        TTipoAvisoImpressao::taPerguntarPasta,
        "Os relatorios foram gerados, mas o Windows nao conseguiu envia-los direto para a impressora.\r\n\r\n"
        "Deseja abrir a pasta para imprimir pelo visualizador?"};
}

}  // namespace quenvar
