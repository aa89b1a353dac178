#pragma once
// Writes synthetic installation folders of the declaration program
// (IRPF<yyyy> with its index, declarations and receipts), deterministic from a
// seed, with every reading situation the readers must handle. The same
// taxpayers appear in every exercise, their assets carried from one year to
// the next, so multi-year series can be built from the output.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quenvar {

// What a reader should find for one taxpayer in one exercise.
enum class TCasoGerado {
    cgLida,              // index entry, XML with data; transmitted or not
    cgVazia,             // index entry, XML without data
    cgSemArquivo,        // index entry, no XML file in the taxpayer's folder
    cgXmlInvalido,       // index entry, truncated XML
    cgIlegivel,          // index entry, XML file without read permission
    cgDuplicada,         // two index entries: the transmitted original and a newer rectifying draft
    cgRetificadora,      // rectifying declaration: original and rectifying receipts
    cgReciboSemArquivo,  // index entry with a receipt number, no receipt file
    cgReciboSemIndice,   // XML and receipt files, no index entry
};

std::string NomeCasoGerado(TCasoGerado caso);

struct TOpcoesGerador {
    std::vector<int> Exercicios{2024, 2025};
    int Declarantes = 12;
    uint64_t Semente = 1;
    // When false every taxpayer is a plain read declaration.
    bool Situacoes = true;
};

// One taxpayer in one exercise as written. Amounts are fixed point with four
// decimal places (1.00 is 10000), like the model's money.
struct TDeclaranteGerado {
    std::string Cpf;  // 11 digits
    std::string Nome;
    int Exercicio = 0;
    TCasoGerado Caso = TCasoGerado::cgLida;
    std::string Codificacao;           // of the XML file
    std::filesystem::path ArquivoXml;  // the file the reader should choose; empty when none
    std::string NumRecibo;             // in the index; empty when not transmitted
    std::string TipoDeclaracao;        // in the file and the index: "0", "1"; empty without data
    std::string Resultado;             // likewise: "IAR", "IAP", "SSI"
    std::vector<std::filesystem::path> Recibos;
    int Bens = 0;
    int Dividas = 0;
    int Pagamentos = 0;
    int Dependentes = 0;
    int FontesPagadoras = 0;  // items of the holder's income from companies
    std::vector<std::string> GruposBens;  // "01" ... "99", in item order
    int64_t TotalBensAnterior = 0;
    int64_t TotalBensAtual = 0;
    int64_t TotalDividasAnterior = 0;
    int64_t TotalDividasAtual = 0;
    int64_t TotalRendimentos = 0;
};

struct TInstalacaoGerada {
    int Exercicio = 0;
    std::filesystem::path Raiz;
    std::filesystem::path ArquivoIndice;
    std::string CodificacaoIndice;
};

struct TResultadoGerador {
    std::vector<TInstalacaoGerada> Instalacoes;
    std::vector<TDeclaranteGerado> Declarantes;  // by exercise, then taxpayer
};

// Writes one IRPF<yyyy> folder per exercise under destino (created when
// missing). Throws std::runtime_error when a folder of those exercises is
// already there, so nothing existing is overwritten.
TResultadoGerador GerarInstalacoes(const std::filesystem::path& destino, const TOpcoesGerador& opcoes);

// The two check digits of a CPF for its first nine digits.
std::string CompletarCpf(const std::string& noveDigitos);

}  // namespace quenvar
