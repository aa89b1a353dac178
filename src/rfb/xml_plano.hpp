#pragma once
// A declaration file as a flat tree of elements and attributes, the form the
// declaration reader walks. The common shape of the declaration program's
// files (an XML declaration, nested elements with attributes, whitespace
// between them) is scanned here in one pass, without building pugixml's node
// graph and without one library call and one strlen per name and value.
// Anything outside that shape (comments, CDATA, DOCTYPE, processing
// instructions, unknown entities, a broken tag) is not guessed at: the scan
// declines and the caller lets pugixml decide, then copies its tree here
// (DePugi), so both ways end in the same tree and pugixml alone judges what
// is malformed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace quenvar {

struct TAtributoPlano {
    std::string_view Nome;
    std::string_view Valor;
};

class TXmlPlano;

// One element of the tree; false when it stands for none.
class TNoPlano {
  public:
    TNoPlano() = default;
    TNoPlano(const TXmlPlano* documento, uint32_t indice) : documento_(documento), indice_(indice) {}

    explicit operator bool() const { return documento_ != nullptr; }
    std::string_view Nome() const;
    // Every attribute in document order, repeated names included.
    std::span<const TAtributoPlano> Atributos() const;
    // The value of the first attribute of that name; empty when missing.
    std::string_view Atributo(std::string_view nome) const;
    TNoPlano PrimeiroFilho() const;
    TNoPlano Proximo() const;
    // The first child element of that exact name.
    TNoPlano Filho(std::string_view nome) const;

  private:
    const TXmlPlano* documento_ = nullptr;
    uint32_t indice_ = 0;
};

class TXmlPlano {
  public:
    static constexpr uint32_t kNenhum = UINT32_MAX;

    // Its nodes point at the object and its values into its own buffer: a
    // copy or a move would leave them pointing at the original.
    TXmlPlano() = default;
    TXmlPlano(const TXmlPlano&) = delete;
    TXmlPlano& operator=(const TXmlPlano&) = delete;

    struct TElemento {
        std::string_view Nome;
        uint32_t PrimeiroAtributo = 0;
        uint32_t FimAtributos = 0;
        uint32_t PrimeiroFilho = kNenhum;
        uint32_t Proximo = kNenhum;
    };

    // Scans a valid UTF-8 text without NUL bytes and without a byte-order
    // mark. True with the tree when the text has the common shape and is
    // well-formed; false, with the tree emptied, otherwise. The values point
    // into texto, or into this object where an entity or a line break had to
    // be replaced, so texto must outlive the tree. Every value is valid
    // UTF-8: a character reference to anything but a Unicode scalar value is
    // left to pugixml.
    bool Ler(std::string_view texto);

    // The tree of a document pugixml has parsed, which must outlive it. Its
    // values may hold invalid UTF-8, from character references.
    void DePugi(const pugi::xml_document& documento);

    // Same elements, names, attributes and values in the same places.
    bool operator==(const TXmlPlano& outro) const;

    // The document's element; false when there is none.
    TNoPlano Raiz() const { return elementos_.empty() ? TNoPlano() : TNoPlano(this, 0); }

  private:
    friend class TNoPlano;
    friend class TLeitorPlano;

    void Limpar();

    std::vector<TElemento> elementos_;
    std::vector<TAtributoPlano> atributos_;
    // Values rewritten by the scan; reserved to the text's size before the
    // scan, so that no view into it moves.
    std::string reescritos_;
};

// Decodes a file's bytes (DecodificarXmlVista, the conversion kept in
// convertido) and reads them into plano: by the scan when it takes the text,
// else by pugixml into documento, whose tree plano then points into; both
// must outlive plano's use. False with the reason in detalhe when the
// encoding or pugixml refuses the text. sanear is set when a value may hold
// a sequence that is not UTF-8, which only pugixml's character references
// can make.
bool CarregarXmlPlano(std::string_view bytes, std::string& convertido, TXmlPlano& plano,
                      pugi::xml_document& documento, bool& sanear, std::string& detalhe);

inline std::string_view TNoPlano::Nome() const {
    return documento_->elementos_[indice_].Nome;
}

inline std::span<const TAtributoPlano> TNoPlano::Atributos() const {
    const TXmlPlano::TElemento& e = documento_->elementos_[indice_];
    return std::span<const TAtributoPlano>(documento_->atributos_.data() + e.PrimeiroAtributo,
                                           e.FimAtributos - e.PrimeiroAtributo);
}

inline TNoPlano TNoPlano::PrimeiroFilho() const {
    const uint32_t f = documento_->elementos_[indice_].PrimeiroFilho;
    return f == TXmlPlano::kNenhum ? TNoPlano() : TNoPlano(documento_, f);
}

inline TNoPlano TNoPlano::Proximo() const {
    const uint32_t p = documento_->elementos_[indice_].Proximo;
    return p == TXmlPlano::kNenhum ? TNoPlano() : TNoPlano(documento_, p);
}

}  // namespace quenvar
