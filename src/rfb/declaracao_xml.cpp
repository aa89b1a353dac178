/*
 * Fills a TDeclaracao from the XML text of a declaration, driven by tables that pair an attribute
 * name with the member it fills. Interpretar loads the text into a flat tree, checks the root and
 * hands it to LerPartes, which visits the sheets. A sheet's attributes go through LerCampos to the
 * index of its table, and from there through TextoAparado and Atribuir into the model. The sanear
 * flag, settled at loading, travels down with the nodes and decides whether values are checked for
 * broken UTF-8. Sheets are optional, while the root element is not.
 */
#include "rfb/declaracao_xml.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "rfb/documento_xml.hpp"
#include "rfb/xml_plano.hpp"

namespace quenvar {

namespace {

// One attribute of an element and the member of the model it fills; the
// member's type decides the conversion.
template <typename T>
struct TCampo {
    // Must stay alive as long as the table's index, which keeps a pointer to these characters and
    // not a copy; the tables below use string literals.
    const char* atributo;
    // A member of a new type needs one more alternative here and one more lambda in Atribuir;
    // std::visit does not compile while the two lists differ.
    std::variant<std::string T::*, TValor T::*, TDataHora T::*, int T::*, TCpf T::*, bool T::*,
                 TOpcaoTributacao T::*, TTipoDeclaracao T::*, TResultadoDeclaracao T::*>
        membro;
};

// The usual case: the member bears the attribute's name.
#define CAMPO(T, nome)  \
    TCampo<T> {         \
#nome, &T::nome \
    }

// Joins several lambdas into one overload set, from which std::visit picks the one whose parameter
// is the alternative the variant holds.
template <typename... F>
struct TVisitante : F... {
    using F::operator()...;
};
// Deduces the base classes from the lambdas written between the braces, whose types cannot be
// spelled out.
template <typename... F>
TVisitante(F...) -> TVisitante<F...>;

// An attribute's text without the blanks around it, as a view into the
// document, or into limpo when it had to be made valid UTF-8. Trimming first
// gives what trimming the cleaned text gives: blanks are never part of a
// broken sequence.
// sanear is false when the document cannot hold a broken sequence.
std::string_view TextoAparado(std::string_view v, std::string& limpo, bool sanear) {
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!v.empty() && branco(v.front())) v.remove_prefix(1);
    while (!v.empty() && branco(v.back())) v.remove_suffix(1);
    // The result may point into limpo, so it has to be used or copied before limpo is passed to
    // another call.
    if (!sanear || Utf8Valido(v)) return v;
    limpo = SanearUtf8(v);
    return limpo;
}

// Converts texto according to the type of the member the field points to and stores the result in
// alvo. Empty text is a normal input: it stands for an absent attribute, so the conversion
// functions called here also decide what an absent amount, date or flag becomes, while a string
// member becomes empty.
template <typename T>
void Atribuir(T& alvo, const TCampo<T>& campo, std::string_view texto) {
    std::visit(TVisitante{
                   [&](std::string T::*m) { (alvo.*m).assign(texto); },
                   [&](TValor T::*m) { alvo.*m = TValor::DeTexto(texto); },
                   [&](TDataHora T::*m) { alvo.*m = TDataHora::DeTexto(texto); },
                   [&](int T::*m) { alvo.*m = InteiroDeTexto(texto); },
                   [&](TCpf T::*m) { alvo.*m = TCpf::DeTexto(texto); },
                   [&](bool T::*m) { alvo.*m = FlagDeTexto(texto); },
                   [&](TOpcaoTributacao T::*m) { alvo.*m = OpcaoTributacaoDeTexto(texto); },
                   [&](TTipoDeclaracao T::*m) { alvo.*m = TipoDeclaracaoDeTexto(texto); },
                   [&](TResultadoDeclaracao T::*m) { alvo.*m = ResultadoDeclaracaoDeTexto(texto); },
               },
               campo.membro);
}

// An attribute name as its length and its first and last eight bytes: two
// loads give both its hash and, for names up to 16 bytes, the whole
// comparison, instead of a loop over every byte.
struct TNome {
    // Not owned: a table's names point to its literals, an element's names into the tree being
    // read. Igual still follows this pointer for names longer than 16 bytes.
    const char* Texto = nullptr;
    size_t Tamanho = 0;
    // The first eight bytes, or for a name under eight bytes all of them, packed from the lowest
    // byte up.
    uint64_t Inicio = 0;
    // The last eight bytes; stays 0 for a name under eight bytes, which fits whole in Inicio.
    uint64_t Fim = 0;

    // From 8 to 15 bytes the two loads overlap, and together they still cover the whole name:
    // "municipio", 9 bytes, gives "municipi" and "unicipio". A shorter name is packed byte by
    // byte, because an eight-byte load would read past its end: "uf" gives 0x75 | 0x66 << 8 =
    // 0x6675.
    static TNome De(std::string_view texto) {
        TNome n;
        n.Texto = texto.data();
        n.Tamanho = texto.size();
        if (n.Tamanho >= 8) {
            // Copied with memcpy because a name can start at an address not aligned for a 64-bit
            // integer.
            std::memcpy(&n.Inicio, n.Texto, 8);
            std::memcpy(&n.Fim, n.Texto + n.Tamanho - 8, 8);
        } else {
            // The cast through unsigned char keeps a byte above 0x7F from being sign-extended,
            // which would set the bits of the bytes after it.
            for (size_t i = 0; i < n.Tamanho; ++i)
                n.Inicio |= static_cast<uint64_t>(static_cast<unsigned char>(n.Texto[i])) << (8 * i);
        }
        return n;
    }

    // Names of one table rarely share both ends; a collision only costs one
    // more comparison.
    size_t Hash() const {
        // The caller keeps only the low seven bits of the result, and a multiplication carries
        // differences upwards only. The shifts bring the high bits back down; without them, names
        // that differ only in their later bytes would tend to land in the same slot.
        uint64_t h = (Inicio * 0x9E3779B97F4A7C15ULL) ^ (Fim * 0xC2B2AE3D27D4EB4FULL) ^ Tamanho;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<size_t>(h ^ (h >> 32));
    }

    // Length and both ends settle names of up to 16 bytes. A longer one also has its middle
    // compared: "contribuicaoPrevOficial" has 23 bytes, the ends cover the first and last 8, and
    // memcmp checks the 7 bytes from position 8.
    bool Igual(const TNome& outro) const {
        if (Tamanho != outro.Tamanho || Inicio != outro.Inicio || Fim != outro.Fim) return false;
        // The length test has to come first: the sizes are unsigned, so Tamanho - 16 would wrap to
        // a huge count for a shorter name.
        return Tamanho <= 16 || std::memcmp(Texto + 8, outro.Texto + 8, Tamanho - 16) == 0;
    }
};

// A table's fields by attribute name. The declaration program writes every
// field of a sheet, so an element carries dozens of attributes: they are
// matched in one pass over the element, each name hashed as it is scanned
// and looked up in a small open-addressed table, instead of one search of
// the element per field.
template <typename T>
class TIndiceCampos {
  public:
    // Has to be a power of two, since the slot mask is built from twice this number. With one byte
    // per slot 128 is the largest that works: at 256, field number 255 would be taken for kLivre.
    static constexpr size_t kMaximo = 64;

    // Places each field in the slot its hash gives, or in the next free one after it. A table that
    // is too long or repeats a name throws std::logic_error, so a mistake in a table shows up the
    // first time that table is used, not when the program is built.
    explicit TIndiceCampos(std::span<const TCampo<T>> campos) : campos_(campos) {
        if (campos.size() > kMaximo) throw std::logic_error("tabela de campos grande demais");
        // The array starts as zeros, and zero means field 0, so the free mark has to be written
        // before the first insertion.
        vagas_.fill(kLivre);
        for (size_t i = 0; i < campos.size(); ++i) {
            nomes_[i] = TNome::De(campos[i].atributo);
            size_t v = nomes_[i].Hash() & (kVagas - 1);
            while (vagas_[v] != kLivre) {
                // Equal names have equal hashes and start at the same slot, so the walk over the
                // occupied slots meets the earlier one. Left in, the second field would never be
                // found by Ler and would be filled with empty text.
                if (std::strcmp(campos[vagas_[v]].atributo, campos[i].atributo) == 0)
                    throw std::logic_error("campo repetido na tabela");
                // The mask wraps the walk round the end: after slot 127 comes (127 + 1) & 127 = 0.
                v = (v + 1) & (kVagas - 1);
            }
            vagas_[v] = static_cast<uint8_t>(i);
        }
    }

    // Every field from the element's attribute of its name, the first one
    // when a name repeats; a missing attribute counts as empty text.
    void Ler(const TNoPlano& no, T& alvo, bool sanear) const {
        // One bit per field of the table: it makes the first of two equal attributes win, and
        // afterwards tells which fields had no attribute at all.
        std::bitset<kMaximo> lidos;
        std::string limpo;
        for (const TAtributoPlano& atributo : no.Atributos()) {
            const TNome nome = TNome::De(atributo.Nome);
            // An attribute the table does not know ends its search at the first free slot and is
            // ignored, so new attributes in a file do no harm to the reading. At least half of the
            // slots are free, which guarantees that the walk stops.
            for (size_t v = nome.Hash() & (kVagas - 1); vagas_[v] != kLivre; v = (v + 1) & (kVagas - 1)) {
                const size_t i = vagas_[v];
                if (!nomes_[i].Igual(nome)) continue;
                if (!lidos.test(i)) {
                    lidos.set(i);
                    // One buffer serves all the attributes of the element, because Atribuir is
                    // done with the view before the next attribute can overwrite it.
                    Atribuir(alvo, campos_[i], TextoAparado(atributo.Valor, limpo, sanear));
                }
                // Outside the test on purpose: a repeated attribute has found its field too, and
                // ends its search without assigning.
                break;
            }
        }
        // Together with the loop above this assigns each field of the table once per call,
        // whatever alvo held before. Two tables applied to the same object must therefore not
        // share a member, or the second would erase what the first had read.
        for (size_t i = 0; i < campos_.size(); ++i)
            if (!lidos.test(i)) Atribuir(alvo, campos_[i], std::string_view());
    }

  private:
    // 128 slots for at most 64 fields. More room shortens the walks after a collision; less than
    // one slot beyond kMaximo would let a full table search for ever for an unknown name.
    static constexpr size_t kVagas = 2 * kMaximo;
    // Lies outside the field numbers, which run from 0 to 63.
    static constexpr uint8_t kLivre = 0xFF;

    // Not owned: it refers to the constant table itself, which has static storage and so outlives
    // the index.
    std::span<const TCampo<T>> campos_;
    std::array<uint8_t, kVagas> vagas_{};
    std::array<TNome, kMaximo> nomes_{};
};

// Reads the fields of one table; its index is built once, at first use.
template <const auto& kCampos, typename T>
void LerCampos(bool sanear, const TNoPlano& no, T& alvo) {
    // The table is a template argument, so each table gets an index of its own, even when two
    // tables fill the same type. The language lets one thread build it while others wait; after
    // that it is only read, and Ler keeps its working state in local variables.
    static const TIndiceCampos<T> indice{std::span<const TCampo<T>>(kCampos)};
    indice.Ler(no, alvo, sanear);
}

// The length is compared first because the subtraction would wrap for a text shorter than the
// suffix, and substr would then throw.
bool TerminaSemCaixa(std::string_view texto, std::string_view sufixo) {
    return texto.size() >= sufixo.size() &&
           MesmoTextoSemCaixa(texto.substr(texto.size() - sufixo.size()), sufixo);
}

// The first child element of that exact name; an empty node when there is none.
TNoPlano Filho(const TNoPlano& pai, std::string_view nome) {
    // An empty parent gives an empty child, so lookups can be chained without a test at each
    // level.
    return pai ? pai.Filho(nome) : TNoPlano();
}

// Calls ler for every direct child element named exactly "item", in order.
template <typename F>
void ParaCadaItem(const TNoPlano& pai, F ler) {
    // Looks at one level only: an "item" nested inside another element is not visited, and
    // children with other names are skipped.
    for (TNoPlano no = pai.PrimeiroFilho(); no; no = no.Proximo())
        if (no.Nome() == "item") ler(no);
}

// The first child sheet whose tipoItens ends in the given suffix, compared
// without regard to case.
TNoPlano FolhaDoTipo(const TNoPlano& raiz, std::string_view nome, std::string_view sufixo) {
    // Used where the element name alone does not identify the sheet: a sheet with the right name
    // and another tipoItens is passed over and the search goes on. The blanks are trimmed first,
    // since one at the end would defeat the suffix test.
    for (TNoPlano no = raiz.PrimeiroFilho(); no; no = no.Proximo())
        if (no.Nome() == nome && TerminaSemCaixa(ApararVista(no.Atributo("tipoItens")), sufixo)) return no;
    // An empty node, which LerPartes treats as a missing sheet.
    return {};
}

// Written out because the members do not bear the attributes' names. Attribute names are compared
// byte by byte, so each is found only under the exact spelling given here, "utlimoCPFAutenticado"
// included.
const TCampo<TDeclaracao> kRaiz[] = {
    {"utlimoCPFAutenticado", &TDeclaracao::UltimoCpfAutenticado},
    {"dataHoraSalvamento", &TDeclaracao::DataHoraSalvamento},
    {"classeJava", &TDeclaracao::ClasseJava},
};

// CAMPO turns the member's name into the attribute looked for. Renaming a member together with its
// entry here compiles, but the old attribute is then ignored and the field filled with empty text.
// The order of the entries has no effect on what is read.
const TCampo<TContribuinte> kContribuinte[] = {
    CAMPO(TContribuinte, dataNascimento),
    CAMPO(TContribuinte, conjuge),
    CAMPO(TContribuinte, cpfConjuge),
    CAMPO(TContribuinte, cpfProcurador),
    CAMPO(TContribuinte, email),
    CAMPO(TContribuinte, ddd),
    CAMPO(TContribuinte, telefone),
    CAMPO(TContribuinte, dddCelular),
    CAMPO(TContribuinte, celular),
    CAMPO(TContribuinte, tipoLogradouro),
    CAMPO(TContribuinte, logradouro),
    CAMPO(TContribuinte, numero),
    CAMPO(TContribuinte, complemento),
    CAMPO(TContribuinte, bairro),
    CAMPO(TContribuinte, cep),
    CAMPO(TContribuinte, municipio),
    CAMPO(TContribuinte, nomeMunicipio),
    CAMPO(TContribuinte, uf),
    CAMPO(TContribuinte, pais),
    CAMPO(TContribuinte, nomePais),
    CAMPO(TContribuinte, exterior),
    CAMPO(TContribuinte, naturezaOcupacao),
    CAMPO(TContribuinte, ocupacaoPrincipal),
    CAMPO(TContribuinte, tituloEleitor),
    CAMPO(TContribuinte, registroProfissional),
    CAMPO(TContribuinte, deficiente),
    CAMPO(TContribuinte, enderecoDiferente),
};

const TCampo<TDependentes> kDependentes[] = {CAMPO(TDependentes, tipoItens)};

const TCampo<TDependenteItem> kDependente[] = {
    CAMPO(TDependenteItem, codigo),
    CAMPO(TDependenteItem, cpfDependente),
    CAMPO(TDependenteItem, nome),
    CAMPO(TDependenteItem, dataNascimento),
    CAMPO(TDependenteItem, indMoraComTitular),
    CAMPO(TDependenteItem, indSaidaPaisMesmaData),
    CAMPO(TDependenteItem, racaCor),
};

// The totals are taken as the sheet states them; they are not added up from the items or compared
// with them while reading.
const TCampo<TBens> kBens[] = {
    CAMPO(TBens, tipoItens),  CAMPO(TBens, totalExercicioAnterior), CAMPO(TBens, totalExercicioAtual),
    CAMPO(TBens, totalItens), CAMPO(TBens, ultimoIndiceGerado),
};

// atualizadoValorBem is read apart: any non-blank text sets it.
const TCampo<TBemItem> kBem[] = {
    CAMPO(TBemItem, grupo),
    CAMPO(TBemItem, codigo),
    CAMPO(TBemItem, indice),
    CAMPO(TBemItem, indiceAnterior),
    CAMPO(TBemItem, discriminacao),
    CAMPO(TBemItem, valorExercicioAnterior),
    CAMPO(TBemItem, valorExercicioAtual),
    CAMPO(TBemItem, niEmpresa),
    CAMPO(TBemItem, banco),
    CAMPO(TBemItem, agencia),
    CAMPO(TBemItem, conta),
    CAMPO(TBemItem, dvConta),
    CAMPO(TBemItem, matricula),
    CAMPO(TBemItem, nomeCartorio),
    CAMPO(TBemItem, registroBem),
    CAMPO(TBemItem, cep),
    CAMPO(TBemItem, cidade),
    CAMPO(TBemItem, bairro),
    CAMPO(TBemItem, complemento),
    CAMPO(TBemItem, logradouro),
    CAMPO(TBemItem, numero),
    CAMPO(TBemItem, municipio),
    CAMPO(TBemItem, nomeMunicipio),
    CAMPO(TBemItem, uf),
    CAMPO(TBemItem, areaTotal),
    CAMPO(TBemItem, unidade),
    CAMPO(TBemItem, dataAquisicao),
    CAMPO(TBemItem, pais),
    CAMPO(TBemItem, nomePais),
    CAMPO(TBemItem, cpfBeneficiario),
    CAMPO(TBemItem, tipo),
    CAMPO(TBemItem, negociadoBolsa),
    CAMPO(TBemItem, codigoNegociacao),
};

const TCampo<TDividas> kDividas[] = {
    CAMPO(TDividas, tipoItens),           CAMPO(TDividas, totalExercicioAnterior),
    CAMPO(TDividas, totalExercicioAtual), CAMPO(TDividas, totalPgtoAnual),
    CAMPO(TDividas, ultimoIndiceGerado),
};

// Applied to each "item" below the debts sheet, while kDividas reads the attributes of the sheet
// element itself. The other sheets with items are split into two tables in the same way.
const TCampo<TDividaItem> kDivida[] = {
    CAMPO(TDividaItem, codigo),
    CAMPO(TDividaItem, indice),
    CAMPO(TDividaItem, discriminacao),
    CAMPO(TDividaItem, valorExercicioAnterior),
    CAMPO(TDividaItem, valorExercicioAtual),
    CAMPO(TDividaItem, valorPgtoAnual),
};

const TCampo<TPagamentos> kPagamentos[] = {
    CAMPO(TPagamentos, tipoItens),
    CAMPO(TPagamentos, totalDespesasMedicas),
    CAMPO(TPagamentos, totalDeducoesInstrucao),
    CAMPO(TPagamentos, totalPensao),
    CAMPO(TPagamentos, totalPensaoCartoral),
    CAMPO(TPagamentos, totalContribEmpregadoDomestico),
    CAMPO(TPagamentos, totalContribuicaoPreviPrivada),
    CAMPO(TPagamentos, totalContribuicaoFunpresp),
    CAMPO(TPagamentos, ultimoIndiceGerado),
};

const TCampo<TPagamentoItem> kPagamento[] = {
    CAMPO(TPagamentoItem, codigo),
    CAMPO(TPagamentoItem, indice),
    CAMPO(TPagamentoItem, tipo),
    CAMPO(TPagamentoItem, valorPago),
    CAMPO(TPagamentoItem, parcelaNaoDedutivel),
    CAMPO(TPagamentoItem, niBeneficiario),
    CAMPO(TPagamentoItem, nomeBeneficiario),
    CAMPO(TPagamentoItem, descricao),
    CAMPO(TPagamentoItem, dependenteOuAlimentando),
    CAMPO(TPagamentoItem, cpfDependente),
    CAMPO(TPagamentoItem, cpfAlimentando),
    CAMPO(TPagamentoItem, nitEmpregadoDomestico),
    CAMPO(TPagamentoItem, pais),
};

// Only the sheet's overall total. The holder's and the dependents' collections are child elements
// with totals of their own, both read through kColecaoRendPJ.
const TCampo<TRendPJs> kRendPJs[] = {CAMPO(TRendPJs, totalRendRecebPessoaJuridica)};

const TCampo<TRendPJ> kColecaoRendPJ[] = {
    CAMPO(TRendPJ, tipoItens),
    CAMPO(TRendPJ, niMaiorFontePagadora),
    CAMPO(TRendPJ, totaisRendRecebidoPJ),
    CAMPO(TRendPJ, totaisContribuicaoPrevOficial),
    CAMPO(TRendPJ, totaisImpostoRetidoFonte),
    CAMPO(TRendPJ, totaisDecimoTerceiro),
    CAMPO(TRendPJ, totaisIRRFDecimoTerceiro),
};

// niFontePagadora is read apart (two spellings of the attribute).
const TCampo<TRendPJItem> kRendPJItem[] = {
    CAMPO(TRendPJItem, nomeFontePagadora),       CAMPO(TRendPJItem, rendRecebidoPJ),
    CAMPO(TRendPJItem, contribuicaoPrevOficial), CAMPO(TRendPJItem, impostoRetidoFonte),
    CAMPO(TRendPJItem, decimoTerceiro),          CAMPO(TRendPJItem, IRRFDecimoTerceiro),
};

// Applied after kRendPJItem to the same item, and only in the dependents' collection. In the
// holder's collection these members keep the values they were created with.
const TCampo<TRendPJItem> kRendPJItemDependente[] = {
    CAMPO(TRendPJItem, cpfDependente),
    CAMPO(TRendPJItem, nomeDependente),
    CAMPO(TRendPJItem, dependenteSaiuPaisMesmaDataDeclarante),
    CAMPO(TRendPJItem, dataComunicacaoSaida),
};

const TCampo<TRendPF> kRendPF[] = {
    CAMPO(TRendPF, totalAlugueis),
    CAMPO(TRendPF, totalDarfPago),
    CAMPO(TRendPF, totalDependentes),
    CAMPO(TRendPF, totalExterior),
    CAMPO(TRendPF, totalImpostoPagoExteriorCompensar),
    CAMPO(TRendPF, totalLivroCaixa),
    CAMPO(TRendPF, totalOutros),
    CAMPO(TRendPF, totalPensao),
    CAMPO(TRendPF, totalPessoaFisica),
    CAMPO(TRendPF, totalPrevidencia),
};

// The member mes is not listed because no attribute supplies it: LerRendPF sets it from the
// element's name.
const TCampo<TMesRendPF> kMes[] = {
    CAMPO(TMesRendPF, alugueis),     CAMPO(TMesRendPF, carneLeao),
    CAMPO(TMesRendPF, darfPago),     CAMPO(TMesRendPF, dependentes),
    CAMPO(TMesRendPF, exterior),     CAMPO(TMesRendPF, impostoPagoCompensarExterior),
    CAMPO(TMesRendPF, livroCaixa),   CAMPO(TMesRendPF, numDependentes),
    CAMPO(TMesRendPF, outros),       CAMPO(TMesRendPF, pensao),
    CAMPO(TMesRendPF, pessoaFisica), CAMPO(TMesRendPF, previdencia),
};

// Three tables fill the one TRendAcm: this one from the sheet itself, the next two from its child
// collections. That works because they have no member in common.
const TCampo<TRendAcm> kRendAcm[] = {CAMPO(TRendAcm, totalRendRecebAcumuladamente)};

// The two collections use the same attribute names, so the members carry a suffix to keep the
// holder's figures apart from the dependents'.
const TCampo<TRendAcm> kRendAcmTitular[] = {
    {"totaisRendRecebido", &TRendAcm::totaisRendRecebidoTitular},
    {"totaisImpostoRetidoFonte", &TRendAcm::totaisImpostoRetidoFonteTitular},
    {"totaisContribuicaoPrevOficial", &TRendAcm::totaisContribuicaoPrevOficialTitular},
    {"totaisPensaoAlimenticia", &TRendAcm::totaisPensaoAlimenticiaTitular},
    {"totaisJuros", &TRendAcm::totaisJurosTitular},
};

// Has no entries for pension and interest, which are read for the holder only.
const TCampo<TRendAcm> kRendAcmDependente[] = {
    {"totaisRendRecebido", &TRendAcm::totaisRendRecebidoDependente},
    {"totaisImpostoRetidoFonte", &TRendAcm::totaisImpostoRetidoFonteDependente},
    {"totaisContribuicaoPrevOficial", &TRendAcm::totaisContribuicaoPrevOficialDependente},
};

// Same arrangement as in kRendAcmTitular: equal attribute names in two child collections, separate
// members of one object.
const TCampo<TRendPJExigibilidade> kExigibilidadeTitular[] = {
    {"totaisRendPJExigSuspensa", &TRendPJExigibilidade::totaisRendPJExigSuspensaTitular},
    {"totaisDepositoJudicial", &TRendPJExigibilidade::totaisDepositoJudicialTitular},
};

const TCampo<TRendPJExigibilidade> kExigibilidadeDependente[] = {
    {"totaisRendPJExigSuspensa", &TRendPJExigibilidade::totaisRendPJExigSuspensaDependente},
    {"totaisDepositoJudicial", &TRendPJExigibilidade::totaisDepositoJudicialDependente},
};

// These are the sheet's totals by kind of income. The single entries behind them come from the
// auxiliary tables, through LerQuadros.
const TCampo<TRendIsentos> kRendIsentos[] = {
    CAMPO(TRendIsentos, total),
    CAMPO(TRendIsentos, lucroRecebido),
    CAMPO(TRendIsentos, restituicaoImpostoRendaAnosAnteriores),
    CAMPO(TRendIsentos, poupanca),
    CAMPO(TRendIsentos, pensao),
    CAMPO(TRendIsentos, parcIsentaAposentadoria),
    CAMPO(TRendIsentos, indenizacoes),
    CAMPO(TRendIsentos, bolsaEstudos),
    CAMPO(TRendIsentos, transferencias),
    CAMPO(TRendIsentos, ganhosCapitalOuro),
    CAMPO(TRendIsentos, ganhosLiquidosAcoes),
    CAMPO(TRendIsentos, lucroAlienacao),
    CAMPO(TRendIsentos, rendSocio),
    CAMPO(TRendIsentos, outros),
};

const TCampo<TRendTributacaoExclusiva> kRendTributacaoExclusiva[] = {
    CAMPO(TRendTributacaoExclusiva, total),
    CAMPO(TRendTributacaoExclusiva, decimoTerceiro),
    CAMPO(TRendTributacaoExclusiva, decimoTerceiroDependentes),
    CAMPO(TRendTributacaoExclusiva, rendAplicacoes),
    CAMPO(TRendTributacaoExclusiva, jurosCapitalProprio),
    CAMPO(TRendTributacaoExclusiva, ganhosCapital),
    CAMPO(TRendTributacaoExclusiva, ganhosRendaVariavel),
    CAMPO(TRendTributacaoExclusiva, participacaoLucrosResultados),
    CAMPO(TRendTributacaoExclusiva, lei14754),
    CAMPO(TRendTributacaoExclusiva, outros),
    CAMPO(TRendTributacaoExclusiva, rraTitular),
    CAMPO(TRendTributacaoExclusiva, rraDependentes),
};

// Serves the items of the auxiliary tables of both the exempt and the exclusively taxed income. An
// attribute that an item does not have is filled as empty text, so a blank field here is no sign
// of a bad file.
const TCampo<TQuadroItem> kQuadro[] = {
    CAMPO(TQuadroItem, cnpjEmpresa), CAMPO(TQuadroItem, cpfBeneficiario),
    CAMPO(TQuadroItem, nomeFonte),   CAMPO(TQuadroItem, tipoBeneficiario),
    CAMPO(TQuadroItem, valor),       CAMPO(TQuadroItem, valor13Salario),
    CAMPO(TQuadroItem, codBem),      CAMPO(TQuadroItem, cpfAlimentante),
};

const TCampo<TImpostoPago> kImpostoPago[] = {
    CAMPO(TImpostoPago, impostoRetidoFonteTitular),    CAMPO(TImpostoPago, impostoRetidoFonteDependentes),
    CAMPO(TImpostoPago, impostoRetidoFonte),           CAMPO(TImpostoPago, carneLeaoTitular),
    CAMPO(TImpostoPago, carneLeaoDependentes),         CAMPO(TImpostoPago, impostoComplementar),
    CAMPO(TImpostoPago, impostoPagoExterior),          CAMPO(TImpostoPago, limiteImpPagoExterior),
    CAMPO(TImpostoPago, impostoDevidoComRendExterior), CAMPO(TImpostoPago, impostoDevidoSemRendExterior),
};

const TCampo<TOutrasInformacoes> kOutrasInformacoes[] = {
    CAMPO(TOutrasInformacoes, bensDireitosExercicioAnterior),
    CAMPO(TOutrasInformacoes, bensDireitosExercicioAtual),
    CAMPO(TOutrasInformacoes, dividasOnusReaisExercicioAnterior),
    CAMPO(TOutrasInformacoes, dividasOnusReaisExercicioAtual),
    CAMPO(TOutrasInformacoes, rendIsentosNaoTributaveis),
    CAMPO(TOutrasInformacoes, rendIsentosTributacaoExclusiva),
    CAMPO(TOutrasInformacoes, rendTributaveisExigibilidadeSuspensa),
    CAMPO(TOutrasInformacoes, totalImpostoRetidoNaFonte),
    CAMPO(TOutrasInformacoes, totalDoacoesCampanhasEleitorais),
    CAMPO(TOutrasInformacoes, depositosJudiciais),
    CAMPO(TOutrasInformacoes, impostoDevidoGCAP),
    CAMPO(TOutrasInformacoes, impostoPagoGCAP),
    CAMPO(TOutrasInformacoes, impostoDiferidoGCAP),
    CAMPO(TOutrasInformacoes, impostoDevidoRendaVariavel),
    CAMPO(TOutrasInformacoes, impostoPagoSobreRendaVariavel),
    CAMPO(TOutrasInformacoes, impostoDevidoGCME),
    CAMPO(TOutrasInformacoes, impostoPagoME),
    CAMPO(TOutrasInformacoes, impostoEspecie),
};

// The tax withheld for holder and dependents and the tax paid abroad also appear in kImpostoPago.
// Each table reads its own element and fills its own part of the model, and the two sets of
// figures are not reconciled here.
const TCampo<TCalculoImposto> kCalculoImposto[] = {
    CAMPO(TCalculoImposto, totalResultadosTributaveis),
    CAMPO(TCalculoImposto, baseCalculo),
    CAMPO(TCalculoImposto, imposto),
    CAMPO(TCalculoImposto, impostoDevido),
    CAMPO(TCalculoImposto, deducaoIncentivo),
    CAMPO(TCalculoImposto, descontoSimplificado),
    CAMPO(TCalculoImposto, aliquotaEfetiva),
    CAMPO(TCalculoImposto, totalImpostoPago),
    CAMPO(TCalculoImposto, impostoRestituir),
    CAMPO(TCalculoImposto, saldoImpostoPagar),
    CAMPO(TCalculoImposto, impostoRetidoFonteTitular),
    CAMPO(TCalculoImposto, impostoRetidoFonteDependentes),
    CAMPO(TCalculoImposto, rendPJRecebidoTitular),
    CAMPO(TCalculoImposto, rendPJRecebidoDependentes),
    CAMPO(TCalculoImposto, impostoDevidoRRA),
    CAMPO(TCalculoImposto, impostoDevidoLei14754),
    CAMPO(TCalculoImposto, impostoPagoExterior),
    CAMPO(TCalculoImposto, banco),
    CAMPO(TCalculoImposto, agencia),
    CAMPO(TCalculoImposto, contaCredito),
    CAMPO(TCalculoImposto, tipoConta),
    CAMPO(TCalculoImposto, operacao),
};

const TCampo<TRendimentosTributaveisDeducoes> kRendimentosTributaveisDeducoes[] = {
    CAMPO(TRendimentosTributaveisDeducoes, totalRendimentos),
    CAMPO(TRendimentosTributaveisDeducoes, totalDeducoes),
    CAMPO(TRendimentosTributaveisDeducoes, rendRecebidoPJTitular),
    CAMPO(TRendimentosTributaveisDeducoes, rendRecebidoPJDependentes),
    CAMPO(TRendimentosTributaveisDeducoes, dependentes),
    CAMPO(TRendimentosTributaveisDeducoes, despesasMedicas),
    CAMPO(TRendimentosTributaveisDeducoes, despesasInstrucao),
    CAMPO(TRendimentosTributaveisDeducoes, previdenciaOficial),
    CAMPO(TRendimentosTributaveisDeducoes, previdencia),
    CAMPO(TRendimentosTributaveisDeducoes, livroCaixa),
    CAMPO(TRendimentosTributaveisDeducoes, pensaoAlimenticia),
    CAMPO(TRendimentosTributaveisDeducoes, pensaoCartoral),
    CAMPO(TRendimentosTributaveisDeducoes, rendTributavelAR),
};

// Read from an element inside "resumo", although it fills d.Identificacao and not d.Resumo.
const TCampo<TIdentificadorDeclaracao> kIdentificador[] = {
    CAMPO(TIdentificadorDeclaracao, cpf),
    CAMPO(TIdentificadorDeclaracao, nome),
    CAMPO(TIdentificadorDeclaracao, exercicio),
    CAMPO(TIdentificadorDeclaracao, numReciboTransmitido),
    CAMPO(TIdentificadorDeclaracao, numeroReciboDecAnterior),
    CAMPO(TIdentificadorDeclaracao, numReciboDecRetif),
    CAMPO(TIdentificadorDeclaracao, tipoDeclaracao),
    CAMPO(TIdentificadorDeclaracao, tipoDeclaracaoAES),
    CAMPO(TIdentificadorDeclaracao, resultadoDeclaracao),
    CAMPO(TIdentificadorDeclaracao, declaracaoRetificadora),
    CAMPO(TIdentificadorDeclaracao, inNovaDeclaracao),
    CAMPO(TIdentificadorDeclaracao, prepreenchida),
    CAMPO(TIdentificadorDeclaracao, dataCriacao),
    CAMPO(TIdentificadorDeclaracao, dataUltimoAcesso),
};

// Four figures, each once for the complete and once for the simplified option, so that the two can
// be set side by side.
const TCampo<TComparativo> kComparativo[] = {
    CAMPO(TComparativo, totalRendTribCompleta), CAMPO(TComparativo, totalRendTribSimplificada),
    CAMPO(TComparativo, baseCalcCompleta),      CAMPO(TComparativo, baseCalcSimplificada),
    CAMPO(TComparativo, impRestituirCompleta),  CAMPO(TComparativo, impRestituirSimplificada),
    CAMPO(TComparativo, saldoPagarCompleta),    CAMPO(TComparativo, saldoPagarSimplificada),
};

// The first of four tables that fill the one TDoacoes. Each belongs to a different child of the
// root, and no two share a member.
const TCampo<TDoacoes> kDoacoes[] = {CAMPO(TDoacoes, totalDeducaoIncentivo)};

const TCampo<TDoacoes> kDoacoesEca[] = {
    {"totalDeducaoIncentivoBruto", &TDoacoes::totalDeducaoIncentivoBrutoEca},
    {"totalDeducaoIncentivoLiquido", &TDoacoes::totalDeducaoIncentivoLiquidoEca},
};

const TCampo<TDoacoes> kDoacoesIdoso[] = {
    {"totalDeducaoIncentivoBruto", &TDoacoes::totalDeducaoIncentivoBrutoIdoso},
    {"totalDeducaoIncentivoLiquido", &TDoacoes::totalDeducaoIncentivoLiquidoIdoso},
};

const TCampo<TDoacoes> kDoacoesEleitorais[] = {{"totalDoacoes", &TDoacoes::totalDoacoesEleitorais}};

#undef CAMPO

// Reads a sheet's own attributes when the element exists; a missing sheet
// leaves its part as created.
template <const auto& kCampos, typename T>
void LerSeExiste(bool sanear, const TNoPlano& no, T& alvo) {
    // A sheet that is present but lacks attributes is another case: LerCampos then overwrites the
    // fields with what empty text converts to.
    if (no) LerCampos<kCampos>(sanear, no, alvo);
}

// Reads one collection of income from companies: its totals first, then one new item per "item"
// element. With dependentes set, each item is also read for the dependent it belongs to.
void LerColecaoRendPJ(bool sanear, const TNoPlano& no, TRendPJ& colecao, bool dependentes) {
    if (!no) return;
    LerCampos<kColecaoRendPJ>(sanear, no, colecao);
    ParaCadaItem(no, [&](const TNoPlano& itemNo) {
        // The item is filled in place through this reference, which is not used again once the
        // next one is added.
        TRendPJItem& item = colecao.Adicionar();
        std::string limpo;
        std::string_view ni = TextoAparado(itemNo.Atributo("NIFontePagadora"), limpo, sanear);
        // The second spelling is tried only when the first is absent or blank. Reusing limpo is
        // possible because the first view is empty by then.
        if (ni.empty()) ni = TextoAparado(itemNo.Atributo("niFontePagadora"), limpo, sanear);
        item.niFontePagadora.assign(ni);
        LerCampos<kRendPJItem>(sanear, itemNo, item);
        // Reads further members of the same item; the two tables have none in common, so nothing
        // read above is lost.
        if (dependentes) LerCampos<kRendPJItemDependente>(sanear, itemNo, item);
    });
}

// Reads the sheet's totals and then its months. A month without an element is left as created, and
// its number is not set here.
void LerRendPF(bool sanear, const TNoPlano& no, TRendPF& rend) {
    if (!no) return;
    LerCampos<kRendPF>(sanear, no, rend);
    // One pass over the children: each month from the first element of its name.
    static const std::array<std::string, 12> nomes = [] {
        std::array<std::string, 12> r;
        // The result of NomeMes doubles as the element name searched for, and the comparison is
        // exact: a change to that function's spelling or case would make the months go unread.
        for (int m = 1; m <= 12; ++m) r[static_cast<size_t>(m - 1)] = NomeMes(m);
        return r;
    }();
    std::bitset<12> lidos;
    for (TNoPlano mesNo = no.PrimeiroFilho(); mesNo; mesNo = mesNo.Proximo()) {
        const auto nome = std::find(nomes.begin(), nomes.end(), mesNo.Nome());
        // Children that are not months are passed over.
        if (nome == nomes.end()) continue;
        const size_t indice = static_cast<size_t>(nome - nomes.begin());
        // A second element for the same month is ignored, not added to the first.
        if (lidos.test(indice)) continue;
        lidos.set(indice);
        // The list counts from 0 and the months from 1: the first name has index 0 and fills
        // Mes(1).
        TMesRendPF& mes = rend.Mes(static_cast<int>(indice) + 1);
        mes.mes = static_cast<int>(indice) + 1;
        LerCampos<kMes>(sanear, mesNo, mes);
    }
}

// Every child whose name ends in "QuadroAuxiliar" is one auxiliary table,
// named by what comes before that ending.
void LerQuadros(bool sanear, const TNoPlano& no, TQuadros& quadros) {
    constexpr std::string_view kSufixo = "QuadroAuxiliar";
    for (TNoPlano tabela = no.PrimeiroFilho(); tabela; tabela = tabela.Proximo()) {
        const std::string_view nome = tabela.Nome();
        // The ending is matched without regard to case, but the part before it keeps the case it
        // has in the document.
        if (!TerminaSemCaixa(nome, kSufixo)) continue;
        // An element "bolsaEstudosQuadroAuxiliar" has 26 characters; taking away the 14 of the
        // ending leaves "bolsaEstudos" as the table's name.
        const std::string quadro(nome.substr(0, nome.size() - kSufixo.size()));
        ParaCadaItem(tabela, [&](const TNoPlano& itemNo) {
            // The entry is created per item, so an auxiliary table without items adds nothing to
            // quadros.
            LerCampos<kQuadro>(sanear, itemNo, quadros.Adicionar(quadro));
        });
    }
}

// Takes the whole declaration, not just its summary, because one of the four elements read here
// belongs to the identification.
void LerResumo(bool sanear, const TNoPlano& no, TDeclaracao& d) {
    if (!no) return;
    LerSeExiste<kOutrasInformacoes>(sanear, Filho(no, "outrasInformacoes"), d.Resumo.OutrasInformacoes);
    LerSeExiste<kCalculoImposto>(sanear, Filho(no, "calculoImposto"), d.Resumo.CalculoImposto);
    LerSeExiste<kRendimentosTributaveisDeducoes>(sanear, Filho(no, "rendimentosTributaveisDeducoes"),
                                                 d.Resumo.RendimentosTributaveisDeducoes);
    // A document without "resumo" returns above, so its identification, taxpayer number and
    // exercise included, stays as created.
    LerSeExiste<kIdentificador>(sanear, Filho(no, "identificadorDeclaracao"), d.Identificacao);
}

// Copies each known sheet into its part of the model. Items are added to the lists and a missing
// sheet resets nothing, so d must be a freshly created declaration; one already filled would keep
// old data beside the new. The blocks do not depend on each other's results.
void LerPartes(bool sanear, const TNoPlano& raiz, TDeclaracao& d) {
    LerCampos<kRaiz>(sanear, raiz, d);
    LerSeExiste<kContribuinte>(sanear, Filho(raiz, "contribuinte"), d.Contribuinte);

    if (const TNoPlano no = Filho(raiz, "dependentes")) {
        LerCampos<kDependentes>(sanear, no, d.Dependentes);
        ParaCadaItem(no, [&](const TNoPlano& i) {
            LerCampos<kDependente>(sanear, i, d.Dependentes.Adicionar());
        });
    }
    // The leading dot makes the suffix begin at a whole segment: a tipoItens ending in
    // "x.bens.Bem" matches, one ending in "outrosbens.Bem" does not.
    if (const TNoPlano no = FolhaDoTipo(raiz, "bens", ".bens.Bem")) {
        LerCampos<kBens>(sanear, no, d.Bens);
        ParaCadaItem(no, [&](const TNoPlano& i) {
            TBemItem& bem = d.Bens.Adicionar();
            LerCampos<kBem>(sanear, i, bem);
            // Through the table this text would go to FlagDeTexto; here its content does not
            // matter, and even "0" sets the flag.
            bem.atualizadoValorBem = !ApararVista(i.Atributo("atualizadoValorBem")).empty();
        });
    }
    if (const TNoPlano no = FolhaDoTipo(raiz, "dividas", ".dividas.Divida")) {
        LerCampos<kDividas>(sanear, no, d.Dividas);
        ParaCadaItem(no,
                     [&](const TNoPlano& i) { LerCampos<kDivida>(sanear, i, d.Dividas.Adicionar()); });
    }
    if (const TNoPlano no = Filho(raiz, "pagamentos")) {
        LerCampos<kPagamentos>(sanear, no, d.Pagamentos);
        ParaCadaItem(
            no, [&](const TNoPlano& i) { LerCampos<kPagamento>(sanear, i, d.Pagamentos.Adicionar()); });
    }
    // The sheet has no items of its own: they sit in the two child collections, either of which
    // may be missing.
    if (const TNoPlano no = Filho(raiz, "rendPJ")) {
        LerCampos<kRendPJs>(sanear, no, d.RendPJ);
        LerColecaoRendPJ(sanear, Filho(no, "colecaoRendPJTitular"), d.RendPJ.Titular, false);
        LerColecaoRendPJ(sanear, Filho(no, "colecaoRendPJDependente"), d.RendPJ.Dependentes, true);
    }
    LerRendPF(sanear, Filho(raiz, "rendPFTitular"), d.RendPFTitular);
    LerRendPF(sanear, Filho(raiz, "rendPFDependente"), d.RendPFDependentes);
    if (const TNoPlano no = Filho(raiz, "rendAcm")) {
        LerCampos<kRendAcm>(sanear, no, d.RendAcm);
        LerSeExiste<kRendAcmTitular>(sanear, Filho(no, "colecaoRendAcmTitular"), d.RendAcm);
        LerSeExiste<kRendAcmDependente>(sanear, Filho(no, "colecaoRendAcmDependente"), d.RendAcm);
    }
    // The sheet element has no table of its own; only its two collections are read, both into the
    // same object.
    if (const TNoPlano no = Filho(raiz, "rendPJComExigibilidade")) {
        LerSeExiste<kExigibilidadeTitular>(sanear, Filho(no, "colecaoRendPJComExigibilidadeTitular"),
                                           d.RendPJExigibilidade);
        LerSeExiste<kExigibilidadeDependente>(sanear, Filho(no, "colecaoRendPJComExigibilidadeDependente"),
                                              d.RendPJExigibilidade);
    }
    if (const TNoPlano no = Filho(raiz, "rendIsentos")) {
        LerCampos<kRendIsentos>(sanear, no, d.RendIsentos);
        LerQuadros(sanear, no, d.RendIsentos.Quadros);
    }
    if (const TNoPlano no = Filho(raiz, "rendTributacaoExclusiva")) {
        LerCampos<kRendTributacaoExclusiva>(sanear, no, d.RendTributacaoExclusiva);
        LerQuadros(sanear, no, d.RendTributacaoExclusiva.Quadros);
    }
    LerSeExiste<kImpostoPago>(sanear, Filho(raiz, "impostoPago"), d.ImpostoPago);
    LerResumo(sanear, Filho(raiz, "resumo"), d);
    LerSeExiste<kComparativo>(sanear, Filho(raiz, "comparativo"), d.Comparativo);
    LerSeExiste<kDoacoes>(sanear, Filho(raiz, "doacoes"), d.Doacoes);
    // This collection and the next two are children of the root, not of "doacoes", so they are
    // read even when that element is missing.
    LerSeExiste<kDoacoesEca>(sanear, Filho(raiz, "colecaoEstatutoCriancaAdolescente"), d.Doacoes);
    LerSeExiste<kDoacoesIdoso>(sanear, Filho(raiz, "colecaoEstatutoIdoso"), d.Doacoes);
    LerSeExiste<kDoacoesEleitorais>(sanear, Filho(raiz, "doacoesEleitorais"), d.Doacoes);
}

// A declaration is empty when it has no item in the asset, debt or payment
// sheets, no declared number of assets and no assets or income in its totals.
bool DeclaracaoVazia(const TDeclaracao& d) {
    // Any text counts, "0" included: the sheet stated a number, and that alone makes the
    // declaration not empty, even if no item follows.
    if (!ApararVista(d.Bens.totalItens).empty()) return false;
    if (d.Bens.Quantidade() > 0 || d.Dividas.Quantidade() > 0 || d.Pagamentos.Quantidade() > 0) return false;
    // Reached only without any item, so these totals decide for a declaration that carries figures
    // but no entries in its lists.
    return d.TotalBensAtual().EhZero() && d.TotalBensAnterior().EhZero() && d.TotalRendimentos().EhZero();
}

}  // namespace

// Returns false, with erro filled, when the text cannot be loaded or has another root; declaracao
// is untouched then, because LerPartes runs only after both checks. A declaration without data is
// no failure: the result is true and Vazia is set, which the caller has to look at.
bool TDeclaracaoXmlParser::Interpretar(std::string_view texto, TDeclaracao& declaracao,
                                       TErroDominio& erro) const {
    erro.Limpar();
    // One tree and one conversion buffer per thread, kept between
    // declarations: a portfolio reads thousands in a row, and these buffers
    // (about three times the text) would otherwise be taken and given back to
    // the system each time.
    thread_local TXmlPlano plano;
    thread_local std::string convertido;
    // Lives until the function returns, so whatever the tree takes from it lasts through
    // LerPartes. Nodes and text views must not be kept beyond this call.
    pugi::xml_document documento;
    std::string detalhe;
    bool sanear = false;
    if (!CarregarXmlPlano(texto, convertido, plano, documento, sanear, detalhe)) {
        erro = TErroDominio::Criar("E-XML-001", "Nao foi possivel interpretar o XML da declaracao.", detalhe);
        return false;
    }
    const TNoPlano raiz = plano.Raiz();
    // The name is compared with its case, so a root such as "Classe" is refused as well.
    if (!raiz || raiz.Nome() != "classe") {
        erro = TErroDominio::Criar("E-XML-002", "A declaracao nao tem a raiz <classe> esperada.");
        return false;
    }
    LerPartes(sanear, raiz, declaracao);
    // Has to follow LerPartes, since it judges by the items and totals just read.
    declaracao.Vazia = DeclaracaoVazia(declaracao);
    return true;
}

}  // namespace quenvar
