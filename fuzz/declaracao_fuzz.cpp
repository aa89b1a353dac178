// A declaration's XML file may be truncated, re-encoded or hostile: reading
// it must give a model or a coded error, and a model read must survive the
// totals every screen computes from it.
#include "apoio_fuzz.hpp"
#include "rfb/declaracao_xml.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    TDeclaracao declaracao;
    TErroDominio erro;
    const bool ok = TDeclaracaoXmlParser().Interpretar(fuzz::Texto(dados, tamanho), declaracao, erro);
    if (!ok && erro.Codigo.empty()) __builtin_trap();
    if (!ok) return 0;
    // Totals beyond the money range are a coded error, never a wrapped amount.
    try {
        (void)declaracao.TotalBensAtual().Formatar();
        (void)declaracao.TotalBensAnterior().Formatar();
        (void)declaracao.TotalDividasAtual().Formatar();
        (void)declaracao.TotalDividasAnterior().Formatar();
        (void)declaracao.VariacaoPatrimonial().Formatar();
        (void)declaracao.TotalRendimentos().Formatar();
    } catch (const ETransbordoValor&) {
    }
    (void)declaracao.DataHoraSalvamento.FormatarDataHora();
    return 0;
}
