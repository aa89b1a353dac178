#pragma once
// The service behind the three per-taxpayer reports: it finds the taxpayer's
// declarations of five exercises on its own, runs the cash and wealth
// analyses and the series, builds the requested report and writes the PDF
// into the reports folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/declaracao.hpp"
#include "domain/tipos.hpp"
#include "infra/fs.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

// Any other value is served as the preparation checklist.
enum class TTipoRelatorio { trCaixa = 0, trPatrimonio = 1, trPreparacao = 2 };

class TServicoRelatorios {
  public:
    // raiz is the declaration-program folder of the settings, searched before
    // the default places; blank when none is set.
    explicit TServicoRelatorios(std::shared_ptr<IFileSystem> fs, std::string_view raiz = {});

    // Exercises loaded per report: the reported one and the ones before it.
    int AnosDaSerie = 5;
    // The generation time stamped on the reports; local now unless set.
    std::function<TDataHora()> Relogio;

    std::filesystem::path PastaRelatorios() const;

    // The taxpayer's declaration of that exercise as the reader reads it
    // (TLeitorRfb, over the settings' folder and the default places): the
    // same index entry and file as the windows. None when anything is
    // missing, unreadable or empty; never raises.
    std::unique_ptr<TDeclaracao> CarregarDeclaracao(int exercicio, const TCpf& cpf) const;
    // The same; when there is none, motivo is the reader's reason for a file
    // that is there but could not be read (the one the taxpayer window's row
    // shows), mlNenhum when there truly is no declaration with data.
    std::unique_ptr<TDeclaracao> CarregarDeclaracao(int exercicio, const TCpf& cpf,
                                                    TMotivoLeitura& motivo) const;

    // Writes one report; caminho is the file's path once the report was built.
    // E-REL-001 when the exercise has no readable declaration with data (its
    // message names the reading failure when the file is there but could not
    // be read), E-REL-002 when building or writing the PDF failed.
    bool Gerar(TTipoRelatorio tipo, const std::string& nome, const TCpf& cpf, int exercicio,
               std::filesystem::path& caminho, TErroDominio& erro) const;

    // The three reports in the order cash, wealth, preparation; true when at
    // least one was written, erro holding the first failure.
    bool GerarTodos(const std::string& nome, int exercicio, const TCpf& cpf,
                    std::vector<std::filesystem::path>& caminhos, TErroDominio& erro) const;

  private:
    // The reader's outcome, its model kept only when it read with data; one
    // whose amounts add up beyond the money range reads as a file that could
    // not be read, for that reason.
    static TLeituraDeclaracao LerDeclaracao(TLeitorRfb& leitor, int exercicio, const TCpf& cpf);

    std::shared_ptr<IFileSystem> FS;
    std::string raiz_;
};

}  // namespace quenvar
