// A declaration's XML file may be truncated, re-encoded or hostile: reading
// it must give a model or a coded error, and a model read must survive the
// totals every screen computes from it. The reader's own scan must never take
// a text pugixml refuses, nor give another tree than pugixml's.
#include "apoio_fuzz.hpp"
#include "rfb/declaracao_xml.hpp"
#include "rfb/documento_xml.hpp"
#include "rfb/xml_plano.hpp"

using namespace quenvar;

namespace {

void CompararComPugixml(std::string_view bytes) {
    std::string convertido, detalhe;
    std::string_view utf8;
    if (!DecodificarXmlVista(bytes, convertido, utf8, detalhe)) return;
    TXmlPlano scan;
    if (!scan.Ler(utf8)) return;
    pugi::xml_document documento;
    if (!AnalisarXmlUtf8(utf8, documento, detalhe)) __builtin_trap();
    TXmlPlano arvore;
    arvore.DePugi(documento);
    if (!(scan == arvore)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    CompararComPugixml(fuzz::Texto(dados, tamanho));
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
