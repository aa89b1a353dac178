#include "rfb/xml_plano.hpp"

#include <array>
#include <cstring>

#include "domain/comum.hpp"
#include "domain/utf8.hpp"
#include "rfb/documento_xml.hpp"

namespace quenvar {

namespace {

enum : uint8_t {
    kInicioNome = 1,     // may begin a name
    kNome = 2,           // may follow in a name
    kBranco = 4,         // blank between parts of a tag
    kEspecialValor = 8,  // needs a look inside an attribute value
    kAspas = 16,         // closes a value opened with '"'
    kApostrofo = 32,     // closes a value opened with '\''
};

// ASCII only: a name with any other byte is left to pugixml.
constexpr std::array<uint8_t, 256> kClasse = [] {
    std::array<uint8_t, 256> c{};
    for (int i = 'a'; i <= 'z'; ++i) c[static_cast<size_t>(i)] = kInicioNome | kNome;
    for (int i = 'A'; i <= 'Z'; ++i) c[static_cast<size_t>(i)] = kInicioNome | kNome;
    for (int i = '0'; i <= '9'; ++i) c[static_cast<size_t>(i)] = kNome;
    c['_'] = c[':'] = kInicioNome | kNome;
    c['-'] = c['.'] = kNome;
    c[' '] = kBranco;
    c['\t'] = c['\n'] = c['\r'] = kBranco | kEspecialValor;
    c['&'] = c['<'] = kEspecialValor;
    c['"'] = kAspas;
    c['\''] = kApostrofo;
    return c;
}();

inline bool Tem(char c, uint8_t classe) {
    return (kClasse[static_cast<unsigned char>(c)] & classe) != 0;
}

// Names are most of a declaration's bytes: every field is an attribute with
// a long name and a short value. (Sixteen bytes at a time with SSE2 measured
// slower than these plain loops on these short runs.)

// The first byte from p on that cannot be part of a name.
inline const char* FimDoNome(const char* p, const char* fim) {
    // Four bytes a step: one bound check for four table looks.
    while (fim - p >= 4) {
        if (!Tem(p[0], kNome)) return p;
        if (!Tem(p[1], kNome)) return p + 1;
        if (!Tem(p[2], kNome)) return p + 2;
        if (!Tem(p[3], kNome)) return p + 3;
        p += 4;
    }
    while (p != fim && Tem(*p, kNome)) ++p;
    return p;
}

// The first byte from p on that closes or needs a look inside an attribute
// value: its quote, '&', '<', a tab or a line break.
inline const char* ProximoEspecial(const char* p, const char* fim, char aspa) {
    const uint8_t classes = kEspecialValor | (aspa == '"' ? kAspas : kApostrofo);
    const auto especial = [classes](char c) { return Tem(c, classes); };
    while (fim - p >= 4) {
        if (especial(p[0])) return p;
        if (especial(p[1])) return p + 1;
        if (especial(p[2])) return p + 2;
        if (especial(p[3])) return p + 3;
        p += 4;
    }
    while (p != fim && !especial(*p)) ++p;
    return p;
}

// A numeric character reference's digits (between "&#" or "&#x" and ";"); 0
// when they are not a character this scan takes on itself.
uint32_t ReferenciaNumerica(std::string_view digitos, bool hexa) {
    if (digitos.empty() || digitos.size() > (hexa ? 6u : 7u)) return 0;
    uint32_t cp = 0;
    for (const char c : digitos) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (hexa && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hexa && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        cp = cp * (hexa ? 16 : 10) + d;
    }
    // Surrogates, NUL and what lies beyond Unicode are pugixml's to judge.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return cp;
}

}  // namespace

// The scan itself; a class only to reach the tree's members.
class TLeitorPlano {
  public:
    TLeitorPlano(TXmlPlano& d, std::string_view texto)
        : d_(d), inicio_(texto.data()), p_(texto.data()), fim_(texto.data() + texto.size()) {}

    bool Ler() {
        // The XML declaration, only as the text's first bytes.
        if (Comeca("<?xml") && fim_ - p_ > 5 && Tem(p_[5], kBranco)) {
            const char* q = p_ + 5;
            for (;; ++q) {
                if (q + 1 >= fim_ || *q == '<') return false;
                if (q[0] == '?' && q[1] == '>') break;
            }
            p_ = q + 2;
        }
        struct TAberto {
            uint32_t Elemento;
            uint32_t UltimoFilho;
        };
        std::vector<TAberto> pilha;
        pilha.reserve(16);
        bool raizFechada = false;
        for (;;) {
            PularBrancos();
            if (p_ == fim_) break;
            if (*p_ != '<') {
                // Text is never read; inside an element it runs to the next tag.
                if (pilha.empty()) return false;
                p_ = static_cast<const char*>(std::memchr(p_, '<', static_cast<size_t>(fim_ - p_)));
                if (p_ == nullptr) return false;
                continue;
            }
            if (++p_ == fim_) return false;
            if (*p_ == '/') {
                if (pilha.empty()) return false;
                ++p_;
                const std::string_view nome = d_.elementos_[pilha.back().Elemento].Nome;
                if (static_cast<size_t>(fim_ - p_) < nome.size() ||
                    std::memcmp(p_, nome.data(), nome.size()) != 0)
                    return false;
                p_ += nome.size();
                PularBrancos();
                if (p_ == fim_ || *p_ != '>') return false;
                ++p_;
                pilha.pop_back();
                raizFechada = pilha.empty();
                continue;
            }
            // A second top-level element, a comment, CDATA, DOCTYPE or a
            // processing instruction.
            if (raizFechada || !Tem(*p_, kInicioNome)) return false;

            const auto indice = static_cast<uint32_t>(d_.elementos_.size());
            TXmlPlano::TElemento elemento;
            elemento.Nome = LerNome();
            elemento.PrimeiroAtributo = static_cast<uint32_t>(d_.atributos_.size());
            d_.elementos_.push_back(elemento);
            if (!pilha.empty()) {
                TAberto& pai = pilha.back();
                if (pai.UltimoFilho == TXmlPlano::kNenhum)
                    d_.elementos_[pai.Elemento].PrimeiroFilho = indice;
                else
                    d_.elementos_[pai.UltimoFilho].Proximo = indice;
                pai.UltimoFilho = indice;
            }
            // The attributes, with the position in a local: this loop runs
            // over most of the text.
            bool vazio = false;
            const char* p = p_;
            const char* const fim = fim_;
            std::vector<TAtributoPlano>& atributos = d_.atributos_;
            for (;;) {
                if (p == fim) return false;
                char c = *p;
                if (c == '>') {
                    ++p;
                    break;
                }
                if (c == '/') {
                    if (fim - p < 2 || p[1] != '>') return false;
                    p += 2;
                    vazio = true;
                    break;
                }
                if (!Tem(c, kBranco)) return false;
                do ++p;
                while (p != fim && Tem(*p, kBranco));
                if (p == fim) return false;
                c = *p;
                if (c == '>' || c == '/') continue;
                if (!Tem(c, kInicioNome)) return false;
                const char* nome = p;
                p = FimDoNome(p + 1, fim);
                const std::string_view nomeLido(nome, static_cast<size_t>(p - nome));
                while (p != fim && Tem(*p, kBranco)) ++p;
                if (p == fim || *p != '=') return false;
                ++p;
                while (p != fim && Tem(*p, kBranco)) ++p;
                if (p == fim || (*p != '"' && *p != '\'')) return false;
                const char aspa = *p++;
                const char* s = ProximoEspecial(p, fim, aspa);
                if (s == fim) return false;
                std::string_view valor;
                if (*s == aspa) {
                    valor = {p, static_cast<size_t>(s - p)};
                    p = s + 1;
                } else {
                    p_ = p;
                    if (!ReescreverValor(aspa, s, valor)) return false;
                    p = p_;
                }
                atributos.push_back({nomeLido, valor});
            }
            p_ = p;
            d_.elementos_[indice].FimAtributos = static_cast<uint32_t>(d_.atributos_.size());
            if (vazio)
                raizFechada = pilha.empty();
            else
                pilha.push_back({indice, TXmlPlano::kNenhum});
        }
        return raizFechada && pilha.empty();
    }

  private:
    bool Comeca(std::string_view s) const {
        return static_cast<size_t>(fim_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }

    // The scan keeps its position in locals: a member written through at
    // every byte would be stored to memory at every byte, since the tree's
    // vectors might alias it.
    void PularBrancos() {
        const char* p = p_;
        while (p != fim_ && Tem(*p, kBranco)) ++p;
        p_ = p;
    }

    std::string_view LerNome() {
        const char* inicio = p_;
        p_ = FimDoNome(inicio + 1, fim_);
        return {inicio, static_cast<size_t>(p_ - inicio)};
    }

    // The value from p_ to its closing quote when it holds an entity or a
    // line break (s is the first), rewritten; p_ left past the quote. False
    // for a '<', an entity this scan does not take on itself or a quote never
    // closed. Rare, so kept out of the scan's loop.
    [[gnu::noinline]] bool ReescreverValor(char aspa, const char* s, std::string_view& valor) {
        const auto* q = static_cast<const char*>(std::memchr(s, aspa, static_cast<size_t>(fim_ - s)));
        if (q == nullptr) return false;
        std::string& r = d_.reescritos_;
        // Reserved once, at the first value rewritten, for the whole text:
        // a value rewritten is never longer than written, so the buffer never
        // moves under the views already taken into it.
        if (r.capacity() < static_cast<size_t>(fim_ - inicio_)) r.reserve(static_cast<size_t>(fim_ - inicio_));
        const size_t inicio = r.size();
        r.append(p_, s);
        while (s != q) {
            const char c = *s;
            if (!Tem(c, kEspecialValor)) {
                r += c;
                ++s;
            } else if (c == '<') {
                return false;
            } else if (c == '&') {
                const char* ponto = s + 1;
                while (ponto != q && ponto - s <= 10 && *ponto != ';') ++ponto;
                if (ponto == q || *ponto != ';') return false;
                const std::string_view nome(s + 1, static_cast<size_t>(ponto - s - 1));
                if (nome == "lt")
                    r += '<';
                else if (nome == "gt")
                    r += '>';
                else if (nome == "amp")
                    r += '&';
                else if (nome == "apos")
                    r += '\'';
                else if (nome == "quot")
                    r += '"';
                else if (nome.size() > 1 && nome[0] == '#') {
                    const bool hexa = nome[1] == 'x';
                    const uint32_t cp = ReferenciaNumerica(nome.substr(hexa ? 2 : 1), hexa);
                    if (cp == 0) return false;
                    AnexarUtf8(r, cp);
                } else {
                    return false;
                }
                s = ponto + 1;
            } else {
                // Attribute-value normalisation: a line break or a tab is one
                // space, CR LF included.
                r += ' ';
                if (c == '\r' && s + 1 != q && s[1] == '\n') ++s;
                ++s;
            }
        }
        valor = std::string_view(r).substr(inicio);
        p_ = q + 1;
        return true;
    }

    TXmlPlano& d_;
    const char* inicio_;
    const char* p_;
    const char* fim_;
};

void TXmlPlano::Limpar() {
    elementos_.clear();
    atributos_.clear();
    reescritos_.clear();
}

bool TXmlPlano::Ler(std::string_view texto) {
    Limpar();
    elementos_.reserve(texto.size() / 256);
    atributos_.reserve(texto.size() / 24);
    if (TLeitorPlano(*this, texto).Ler()) return true;
    Limpar();
    return false;
}

void TXmlPlano::DePugi(const pugi::xml_document& documento) {
    Limpar();
    const pugi::xml_node raiz = documento.document_element();
    if (!raiz) return;
    // Depth first, in document order, linking each element to its parent's
    // last child as the scan does.
    struct TVisita {
        pugi::xml_node No;
        uint32_t Pai;
    };
    std::vector<TVisita> pendentes{{raiz, kNenhum}};
    std::vector<uint32_t> ultimoFilho;
    while (!pendentes.empty()) {
        const TVisita v = pendentes.back();
        pendentes.pop_back();
        const auto indice = static_cast<uint32_t>(elementos_.size());
        TElemento e;
        e.Nome = v.No.name();
        e.PrimeiroAtributo = static_cast<uint32_t>(atributos_.size());
        for (const pugi::xml_attribute a : v.No.attributes()) atributos_.push_back({a.name(), a.value()});
        e.FimAtributos = static_cast<uint32_t>(atributos_.size());
        elementos_.push_back(e);
        ultimoFilho.push_back(kNenhum);
        if (v.Pai != kNenhum) {
            if (ultimoFilho[v.Pai] == kNenhum)
                elementos_[v.Pai].PrimeiroFilho = indice;
            else
                elementos_[ultimoFilho[v.Pai]].Proximo = indice;
            ultimoFilho[v.Pai] = indice;
        }
        // Children pushed last to first, so the first is visited next.
        for (pugi::xml_node f = v.No.last_child(); f; f = f.previous_sibling())
            if (f.type() == pugi::node_element) pendentes.push_back({f, indice});
    }
}

bool TXmlPlano::operator==(const TXmlPlano& outro) const {
    if (elementos_.size() != outro.elementos_.size() || atributos_.size() != outro.atributos_.size())
        return false;
    for (size_t i = 0; i < elementos_.size(); ++i) {
        const TElemento& a = elementos_[i];
        const TElemento& b = outro.elementos_[i];
        if (a.Nome != b.Nome || a.PrimeiroAtributo != b.PrimeiroAtributo || a.FimAtributos != b.FimAtributos ||
            a.PrimeiroFilho != b.PrimeiroFilho || a.Proximo != b.Proximo)
            return false;
    }
    for (size_t i = 0; i < atributos_.size(); ++i)
        if (atributos_[i].Nome != outro.atributos_[i].Nome || atributos_[i].Valor != outro.atributos_[i].Valor)
            return false;
    return true;
}

bool CarregarXmlPlano(std::string_view bytes, std::string& convertido, TXmlPlano& plano,
                      pugi::xml_document& documento, bool& sanear, std::string& detalhe) {
    sanear = false;
    std::string_view utf8;
    if (!DecodificarXmlVista(bytes, convertido, utf8, detalhe)) return false;
    if (plano.Ler(utf8)) return true;
    if (!AnalisarXmlUtf8(utf8, documento, detalhe)) return false;
    plano.DePugi(documento);
    sanear = true;
    return true;
}

std::string_view TNoPlano::Atributo(std::string_view nome) const {
    for (const TAtributoPlano& a : Atributos())
        if (a.Nome == nome) return a.Valor;
    return {};
}

TNoPlano TNoPlano::Filho(std::string_view nome) const {
    for (TNoPlano f = PrimeiroFilho(); f; f = f.Proximo())
        if (f.Nome() == nome) return f;
    return {};
}

}  // namespace quenvar
