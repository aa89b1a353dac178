/*
 * Turns the index's XML text into a list of entries and answers small questions about each entry.
 * Parsing runs in stages: the text is loaded, the root is checked, and then the root's direct
 * children are walked once. The list is touched only in that last stage, so a false return leaves
 * it as the caller passed it. The reader later uses an entry's receipt test to rank entries of one
 * CPF, and its folder and mask to find the XML file.
 */
#include "rfb/indice_xml.hpp"

#include <cstring>

#include "rfb/documento_xml.hpp"
#include "rfb/xml_plano.hpp"

namespace quenvar {

bool TItemIndice::TemRecibo() const {
    // Trimming comes first, so " 0000000000 " counts as no receipt, while nine zeros would count
    // as one.
    const std::string numero = Aparar(NumReciboTransmitido);
    return !numero.empty() && numero != "0000000000";
}

std::string TItemIndice::NomePasta() const {
    return Cpf.Digitos;
}

std::string TItemIndice::MascaraXml() const {
    // The hyphen ends the fixed part: digits 12345678901 give "12345678901-*.xml", and a load
    // narrows its sorted names by "12345678901-" before matching.
    return Cpf.Digitos + "-*.xml";
}

bool TIndiceXmlParser::Interpretar(std::string_view texto, std::vector<TItemIndice>& lista,
                                   TErroDominio& erro) const {
    erro.Limpar();
    TXmlPlano plano;
    pugi::xml_document documento;
    std::string convertido, detalhe;
    bool sanear = false;
    if (!CarregarXmlPlano(texto, convertido, plano, documento, sanear, detalhe)) {
        erro = TErroDominio::Criar("E-XML-001", "Nao foi possivel interpretar o iddeclaracoes.xml.", detalhe);
        return false;
    }
    const TNoPlano raiz = plano.Raiz();
    if (!raiz) {
        erro = TErroDominio::Criar("E-XML-002", "O indice nao tem a raiz <classe> esperada.",
                                   "nenhum elemento raiz");
        return false;
    }
    if (raiz.Nome() != "classe") {
        erro = TErroDominio::Criar("E-XML-002", "O indice nao tem a raiz <classe> esperada.",
                                   "raiz encontrada: " + SanearUtf8(raiz.Nome()));
        return false;
    }
    // Values from the scan are valid UTF-8; only pugixml's may need cleaning.
    std::string limpo;
    // A cleaned value is a view into limpo, which the next cleaning overwrites, so use each result
    // before calling again.
    const auto valor = [&](const TNoPlano& no, std::string_view nome) -> std::string_view {
        const std::string_view v = no.Atributo(nome);
        if (!sanear || Utf8Valido(v)) return v;
        limpo = SanearUtf8(v);
        return limpo;
    };
    for (TNoPlano no = raiz.PrimeiroFilho(); no; no = no.Proximo()) {
        if (no.Nome() != "item") continue;
        TItemIndice item;
        item.Cpf = TCpf::DeTexto(ApararVista(valor(no, "cpf")));
        item.Nome = ApararVista(valor(no, "nome"));
        item.Exercicio = InteiroDeTexto(valor(no, "exercicio"));
        item.NumReciboTransmitido = ApararVista(valor(no, "numReciboTransmitido"));
        item.NumeroReciboDecAnterior = ApararVista(valor(no, "numeroReciboDecAnterior"));
        item.NumReciboDecRetif = ApararVista(valor(no, "numReciboDecRetif"));
        item.TipoDeclaracao = OpcaoTributacaoDeTexto(valor(no, "tipoDeclaracao"));
        item.TipoDeclaracaoAES = TipoDeclaracaoDeTexto(valor(no, "tipoDeclaracaoAES"));
        item.ResultadoDeclaracao = ResultadoDeclaracaoDeTexto(valor(no, "resultadoDeclaracao"));
        item.DeclaracaoRetificadora = FlagDeTexto(valor(no, "declaracaoRetificadora"));
        item.InNovaDeclaracao = FlagDeTexto(valor(no, "inNovaDeclaracao"));
        item.Prepreenchida = FlagDeTexto(valor(no, "prepreenchida"));
        item.DataCriacao = TDataHora::DeTexto(valor(no, "dataCriacao"));
        item.DataUltimoAcesso = TDataHora::DeTexto(valor(no, "dataUltimoAcesso"));
        item.Transmitida = FlagDeTexto(valor(no, "transmitida"));
        // Repeated CPFs are all kept; choosing among them is left to the reader.
        lista.push_back(std::move(item));
    }
    return true;
}

}  // namespace quenvar
