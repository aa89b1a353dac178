#pragma once
// The declaration program's index, iddeclaracoes.xml in its data folder: one
// item element per declaration it keeps.

#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

// One declaration of the index; each field is read from the attribute of the
// same name with a lower-case first letter.
struct TItemIndice {
    TCpf Cpf;
    std::string Nome;
    int Exercicio = 0;
    std::string NumReciboTransmitido;
    std::string NumeroReciboDecAnterior;
    std::string NumReciboDecRetif;
    TOpcaoTributacao TipoDeclaracao = TOpcaoTributacao::otNaoInformada;
    TTipoDeclaracao TipoDeclaracaoAES = TTipoDeclaracao::tdNaoInformado;
    TResultadoDeclaracao ResultadoDeclaracao = TResultadoDeclaracao::rdNaoInformado;
    bool DeclaracaoRetificadora = false;
    bool InNovaDeclaracao = false;
    bool Prepreenchida = false;
    TDataHora DataCriacao;
    TDataHora DataUltimoAcesso;
    bool Transmitida = false;

    // The index holds a receipt number: not empty and not ten zeros.
    bool TemRecibo() const;
    // The CPF's digits: the declaration's folder under the data folder.
    std::string NomePasta() const;
    // The mask of the declaration's XML files in that folder.
    std::string MascaraXml() const;
};

class TIndiceXmlParser {
  public:
    // Parses the index file's raw bytes and appends one item per item element
    // of the root, in document order. False with E-XML-001 (unreadable XML or
    // encoding) or E-XML-002 (root other than classe).
    bool Interpretar(std::string_view texto, std::vector<TItemIndice>& lista, TErroDominio& erro) const;
};

}  // namespace quenvar
