#pragma once
// The office-management service: builds the portfolio of the newest installed
// exercise (reading, analysing and evaluating every declaration of its index
// once) and refreshes the billing part of the rows after each fee, price or
// billing action, without reading the declarations again.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analise/honorarios.hpp"
#include "domain/comum.hpp"
#include "gestao/modelos.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "infra/gestao.hpp"
#include "infra/grupos.hpp"
#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"
#include "regras/motor.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

// "Lendo %d de %d — %s": the progress text the office window shows.
std::string TextoProgresso(int atual, int total, const std::string& nome);

class TServicoGestao {
  public:
    // Progress of a load: the row about to be built (from 1), the number of
    // rows and the declarant's name.
    using TProgresso = std::function<void(int atual, int total, const std::string& nome)>;

    // raiz is the declaration-program folder of the settings, given to the
    // reader (blank when none is set); a reload that follows a change of the
    // settings passes the new one to Leitor().DefinirRaiz. The database must
    // outlive the service.
    TServicoGestao(std::shared_ptr<IFileSystem> fs, TBancoQuenvar& banco,
                   std::shared_ptr<IArmazemTexto> armazem, std::string_view raiz = {});
    ~TServicoGestao();
    TServicoGestao(const TServicoGestao&) = delete;
    TServicoGestao& operator=(const TServicoGestao&) = delete;

    // Searches the installations again and builds one row per taxpayer of the
    // newest installed exercise's index, in index order. A taxpayer listed
    // more than once gets one row, at the place of the first entry, from the
    // entry the reader prefers; an entry without a valid CPF gets a row of
    // its own with no billing. False with E-GEST-001 when no exercise is
    // installed, or with the reader's error when the index cannot be read;
    // linhas is then empty. Repository failures raise.
    bool CarregarCarteira(TCarteira& linhas, TErroDominio& erro);
    // Prices the stored counts again and reads the agreed fees and the
    // settlements again; nothing else of the rows changes.
    void AtualizarCobranca(TCarteira& linhas);

    // The exercise of the last load; 0 when no installation was found.
    int Exercicio() const { return exercicio_; }
    TRepositorioGestao& Gestao() { return *gestao_; }
    TRepositorioGrupos& Grupos() { return *grupos_; }
    TRepositorioMarcacoes& Marcacoes() { return *marcacoes_; }
    TRepositorioSilenciamentos& Silenciamentos() { return *silenciamentos_; }
    TLeitorRfb& Leitor() { return *leitor_; }

    // May be left unset.
    TProgresso OnProgresso;
    // The moment deadlines are compared with; the local time when unset.
    std::function<double()> Relogio;

  private:
    // cobrancas holds the exercise's billing once the first row needs it.
    TLinhaCarteira MontarLinha(const TItemIndice& entrada, const TTabelaPrecos& tabela,
                               std::optional<TCobrancasExercicio>& cobrancas);
    void LerCobranca(TLinhaCarteira& linha, std::optional<TCobrancasExercicio>& cobrancas);

    std::shared_ptr<IFileSystem> fs_;
    TBancoQuenvar& banco_;
    std::shared_ptr<IArmazemTexto> armazem_;
    std::unique_ptr<TLeitorRfb> leitor_;
    std::unique_ptr<TMotorRegras> motor_;
    std::unique_ptr<TRepositorioSilenciamentos> silenciamentos_;
    std::unique_ptr<TRepositorioMarcacoes> marcacoes_;
    std::unique_ptr<TRepositorioGrupos> grupos_;
    std::unique_ptr<TRepositorioGestao> gestao_;
    std::unique_ptr<TCalculadoraHonorarios> calculadora_;
    int exercicio_ = 0;
};

}  // namespace quenvar
