#pragma once
// The one entry point through which windows and services read the
// declaration program: the installed exercises, the index of one exercise and
// one taxpayer's declaration with the state of its transmission receipt.
// Loading a declaration never raises: the outcome is a TSituacaoLeitura.

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/comum.hpp"
#include "domain/declaracao.hpp"
#include "domain/tipos.hpp"
#include "infra/fs.hpp"
#include "rfb/indice_xml.hpp"
#include "rfb/localizador.hpp"

namespace quenvar {

enum class TSituacaoLeitura {
    slOk = 0,             // read, with data
    slVazia = 1,          // read, but the declaration holds no data
    slNaoEncontrada = 2,  // exercise not installed, no index, no index entry or no XML file
    slErroLeitura = 3,    // reading the file failed (locked, not permitted, ...: see TMotivoLeitura)
    slXmlInvalido = 4,    // the declaration XML reader refused the file
};

// Why a declaration file could not be read, for the user: the situation says
// that it failed, the reason says what to do about it.
enum class TMotivoLeitura {
    mlNenhum = 0,    // read, or nothing to read
    mlEmUso,         // another program holds the file (the declaration program writing it)
    mlSemPermissao,  // the user may not read the file
    mlFalhaLeitura,  // any other failure of the system while reading
    mlIncompleto,    // XML cut short: empty, or the root element never closes
    mlNaoXml,        // the file does not begin as XML
    mlXmlInvalido,   // XML damaged inside, or not a declaration
    mlForaDaFaixa,   // read, but its amounts add up beyond what can be told
    // The exercise's index of declarations is there but could not be read or
    // interpreted: whether the taxpayer has a declaration is not known.
    mlIndiceIlegivel,
};

// "Arquivo em uso pelo PGD", "Sem permissao para ler o arquivo", "Erro ao ler
// o arquivo", "Arquivo incompleto", "Arquivo nao e XML", "Arquivo ilegivel",
// "Valores fora da faixa", "Indice de declaracoes ilegivel"; empty for mlNenhum.
std::string TextoMotivoLeitura(TMotivoLeitura motivo);

// The exercises whose declaration file is there but could not be read, as a
// notice about them names them: the exercises in the order added, and their
// reasons and the advice for each, every distinct text once.
struct TAnosIlegiveis {
    std::vector<int> Exercicios;
    std::vector<std::string> Motivos;
    std::vector<std::string> Conselhos;

    void Acrescentar(int exercicio, const std::string& motivo, const std::string& conselho);
    // "2025", "2025 e 2023", "2025, 2023 e 2022".
    std::string ListaDeExercicios() const;
};

// The reason for a failure raised while reading a file (slErroLeitura).
TMotivoLeitura MotivoDaFalha(const std::exception& falha);
// The reason the XML reader refused a file's bytes (slXmlInvalido).
TMotivoLeitura MotivoDoXmlRecusado(std::string_view bytes, const TErroDominio& erro);

// Where one taxpayer's declaration of one exercise lives, as the reader chose
// it: the installation, the index entry read, the taxpayer's folder, the
// declaration file read and the receipts of that CPF and exercise. Every
// place that names the declaration (windows, reports, backups) takes it from
// here, so that all name the same file.
struct TLocalDeclaracao {
    TInstalacaoPGD Instalacao;                   // Exercicio 0 when the exercise is not installed
    bool TemEntrada = false;                     // an index entry of the CPF was found
    TItemIndice Entrada;                         // the entry read
    std::filesystem::path Pasta;                 // the entry's folder: PastaDados / the CPF's digits
    std::filesystem::path Arquivo;               // the XML file read; empty when the folder has none
    std::vector<std::filesystem::path> Recibos;  // sorted by name
};

// The result of loading one declaration. Move-only: the model belongs to
// whoever holds the result.
struct TLeituraDeclaracao {
    std::unique_ptr<TDeclaracao> Declaracao;  // only for slOk and slVazia
    TSituacaoLeitura Situacao = TSituacaoLeitura::slNaoEncontrada;
    // For slErroLeitura and slXmlInvalido, why; Detalhe holds the system's
    // or the XML reader's own message.
    TMotivoLeitura Motivo = TMotivoLeitura::mlNenhum;
    std::string Detalhe;
    // The index entry has a receipt number and a receipt file exists.
    bool ReciboConfere = false;
    // At least one receipt file of this CPF and exercise exists.
    bool TemArquivoRec = false;
    // Date-time and number of the receipt chosen among the files: the one whose
    // number is the index's, otherwise the latest transmission. Without a
    // readable receipt the date is absent and the number is the index's.
    TDataHora DataRecibo;
    std::string NumRecibo;
    TLocalDeclaracao Local;

    bool Ok() const { return Declaracao != nullptr && Situacao == TSituacaoLeitura::slOk; }
    // A declaration file exists but could not be read: the office must look
    // at it, it is never a declaration without pending items.
    bool Ilegivel() const {
        return Situacao == TSituacaoLeitura::slErroLeitura || Situacao == TSituacaoLeitura::slXmlInvalido;
    }
};

class TLeitorRfb {
  public:
    // A load reads many declarations of the same exercises in a row (the
    // declarant list, the office portfolio, a taxpayer's five years). Within
    // one, each exercise's index is read and parsed once and each folder is
    // listed once (a folder without the declaration's file once more, for its
    // entries that are not files), so that the work grows with the number of
    // declarations; the results are those of reading everything again, as
    // long as the folders do not change during the load. Outside a load every
    // call reads anew. Loads nest; Recarregar forgets what the load has read.
    class TCarga {
      public:
        explicit TCarga(TLeitorRfb& leitor) : leitor_(leitor) { leitor_.IniciarCarga(); }
        ~TCarga() { leitor_.EncerrarCarga(); }
        TCarga(const TCarga&) = delete;
        TCarga& operator=(const TCarga&) = delete;

      private:
        TLeitorRfb& leitor_;
    };
    void IniciarCarga();
    void EncerrarCarga();
    bool EmCarga() const { return cargas_ > 0; }

    // raiz, trimmed, is searched before the default roots: the caller passes
    // the declaration-program folder of the settings (blank when none is
    // set, and then only the default roots are searched).
    explicit TLeitorRfb(std::shared_ptr<IFileSystem> fs, std::string_view raiz = {});

    const std::string& RaizExtra() const { return raizExtra_; }
    // Takes another folder (the settings read again) and searches anew.
    void DefinirRaiz(std::string_view raiz);
    // Forgets the installations found; the next call searches again.
    void Recarregar();
    // Forgets the search and the indexes without searching again.
    void Esquecer();
    // The installed exercises, newest first.
    std::vector<int> Exercicios();

    // Appends the exercise's index entries to lista. False with E-FS-001 (not
    // installed, or installed without an index), E-FS-002 (the file could
    // not be read) or the index reader's E-XML-001 and E-XML-002.
    bool LerIndice(int exercicio, std::vector<TItemIndice>& lista, TErroDominio& erro);

    // The taxpayer's declaration of the exercise. Of several index entries for
    // the CPF, one with a receipt comes first, then the latest created; the
    // first that reads with data wins, else the first entry's outcome stands.
    // Without lerDataRecibo the receipts are only looked for, not opened, and
    // the date stays absent: for loads that show no date.
    TLeituraDeclaracao LerDeclaracao(int exercicio, const TCpf& cpf, bool lerDataRecibo = true);
    // Where the declaration that LerDeclaracao reads lives; the file is read
    // to choose among the index entries, as LerDeclaracao chooses.
    TLocalDeclaracao LocalizarDeclaracao(int exercicio, const TCpf& cpf);
    // The index file of the exercise's installation; empty when the exercise
    // is not installed.
    std::filesystem::path ArquivoIndice(int exercicio);

  private:
    // One exercise's index as a load keeps it: the outcome of reading it and,
    // by CPF digits, the positions of its entries in index order.
    struct TIndiceDaCarga {
        bool Lido = false;
        TErroDominio Erro;
        std::vector<TItemIndice> Itens;
        std::unordered_map<std::string, std::vector<size_t>> PorCpf;
    };
    // One folder's files as a load keeps them, in the listing's order, with
    // their names in upper case sorted for a search by the mask's prefix.
    struct TPastaDaCarga {
        std::vector<std::filesystem::path> Arquivos;
        std::vector<std::string> Nomes;                       // each file's name, as listed
        std::vector<std::pair<std::string, size_t>> PorNome;  // upper-cased, sorted
    };

    void GarantirLocalizado();
    const TInstalacaoPGD* InstalacaoDoExercicio(int exercicio);
    bool LerIndiceDoArquivo(const TInstalacaoPGD& inst, std::vector<TItemIndice>& lista, TErroDominio& erro);
    const TIndiceDaCarga& IndiceDaCarga(const TInstalacaoPGD& inst);
    std::vector<std::filesystem::path> ListarArquivos(const std::filesystem::path& pasta,
                                                      std::string_view mascara);
    // The folder's entries of any kind whose names match the mask (see
    // IFileSystem::ListEntries), for a folder without the declaration's file.
    std::vector<std::filesystem::path> ListarEntradas(const std::filesystem::path& pasta,
                                                      std::string_view mascara);
    TLeituraDeclaracao LerCandidato(const TItemIndice& item, const TInstalacaoPGD& inst, const TCpf& cpf,
                                    bool lerDataRecibo);

    std::shared_ptr<IFileSystem> fs_;
    std::vector<TInstalacaoPGD> instalacoes_;
    bool localizado_ = false;
    std::string raizExtra_;
    int cargas_ = 0;
    std::map<int, TIndiceDaCarga> indices_;
    std::unordered_map<std::string, TPastaDaCarga> pastas_;  // by the folder's path text
    // Within a load, every entry of the folders listed by ListarEntradas, by
    // the folder's path text.
    std::unordered_map<std::string, std::vector<std::filesystem::path>> entradas_;
};

// The order in which index entries of one CPF are tried: positions of the
// entries whose CPF is the given one, an entry with a receipt before one
// without, then a dated creation before an undated one, then the later
// creation first; ties keep index order. Empty for a CPF that is not 11
// digits, and entries without a CPF never match.
std::vector<size_t> CandidatosDoCpf(const std::vector<TItemIndice>& indice, const TCpf& cpf);
// The same order for positions already known to hold the CPF, given in index
// order.
void OrdenarCandidatos(const std::vector<TItemIndice>& indice, std::vector<size_t>& posicoes);
// One index position per taxpayer, in the order of each taxpayer's first
// entry: of the entries of one CPF, the one the reader tries first speaks for
// the taxpayer. Entries without a CPF stay one each.
std::vector<size_t> UmaEntradaPorContribuinte(const std::vector<TItemIndice>& indice);

// The declaration file to read among the taxpayer's files (sorted by name):
// the first whose name ends in "-" + the receipt number + ".xml" (ASCII case
// ignored) when the number is not blank, otherwise the first one.
std::filesystem::path EscolherArquivo(const std::vector<std::filesystem::path>& arquivos,
                                      std::string_view numRecibo);

}  // namespace quenvar
