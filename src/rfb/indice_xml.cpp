#include "rfb/indice_xml.hpp"

#include <cstring>

#include "rfb/documento_xml.hpp"

namespace quenvar {

bool TItemIndice::TemRecibo() const {
    const std::string numero = Aparar(NumReciboTransmitido);
    return !numero.empty() && numero != "0000000000";
}

std::string TItemIndice::NomePasta() const {
    return Cpf.Digitos;
}

std::string TItemIndice::MascaraXml() const {
    return Cpf.Digitos + "-*.xml";
}

bool TIndiceXmlParser::Interpretar(std::string_view texto, std::vector<TItemIndice>& lista,
                                   TErroDominio& erro) const {
    erro.Limpar();
    pugi::xml_document documento;
    std::string detalhe;
    if (!CarregarDocumentoXml(texto, documento, detalhe)) {
        erro = TErroDominio::Criar("E-XML-001", "Nao foi possivel interpretar o iddeclaracoes.xml.", detalhe);
        return false;
    }
    const pugi::xml_node raiz = documento.document_element();
    if (!raiz) {
        erro = TErroDominio::Criar("E-XML-002", "O indice nao tem a raiz <classe> esperada.",
                                   "nenhum elemento raiz");
        return false;
    }
    if (std::strcmp(raiz.name(), "classe") != 0) {
        erro = TErroDominio::Criar("E-XML-002", "O indice nao tem a raiz <classe> esperada.",
                                   "raiz encontrada: " + SanearUtf8(raiz.name()));
        return false;
    }
    for (const pugi::xml_node no : raiz.children("item")) {
        if (no.type() != pugi::node_element) continue;
        TItemIndice item;
        item.Cpf = TCpf::DeTexto(Aparar(AtributoXml(no, "cpf")));
        item.Nome = Aparar(AtributoXml(no, "nome"));
        item.Exercicio = InteiroDeTexto(AtributoXml(no, "exercicio"));
        item.NumReciboTransmitido = Aparar(AtributoXml(no, "numReciboTransmitido"));
        item.NumeroReciboDecAnterior = Aparar(AtributoXml(no, "numeroReciboDecAnterior"));
        item.NumReciboDecRetif = Aparar(AtributoXml(no, "numReciboDecRetif"));
        item.TipoDeclaracao = OpcaoTributacaoDeTexto(AtributoXml(no, "tipoDeclaracao"));
        item.TipoDeclaracaoAES = TipoDeclaracaoDeTexto(AtributoXml(no, "tipoDeclaracaoAES"));
        item.ResultadoDeclaracao = ResultadoDeclaracaoDeTexto(AtributoXml(no, "resultadoDeclaracao"));
        item.DeclaracaoRetificadora = FlagDeTexto(AtributoXml(no, "declaracaoRetificadora"));
        item.InNovaDeclaracao = FlagDeTexto(AtributoXml(no, "inNovaDeclaracao"));
        item.Prepreenchida = FlagDeTexto(AtributoXml(no, "prepreenchida"));
        item.DataCriacao = TDataHora::DeTexto(AtributoXml(no, "dataCriacao"));
        item.DataUltimoAcesso = TDataHora::DeTexto(AtributoXml(no, "dataUltimoAcesso"));
        item.Transmitida = FlagDeTexto(AtributoXml(no, "transmitida"));
        lista.push_back(std::move(item));
    }
    return true;
}

}  // namespace quenvar
