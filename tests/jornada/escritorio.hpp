#pragma once
// An office as the program finds it on a user's machine: a declaration
// program installation made by the generator in a folder that only the
// settings name, a data folder of its own, and a desktop whose printer
// (lp, lpstat) and browser (xdg-open) are scripts that record what they are
// given. The program starts as its entry point starts it: the program's root
// built by the entry point's own function (the store over the database, the
// legacy settings file moved in), the main window over it wired to the
// windows it opens and shown offscreen. Only the dialogs and the network are
// fakes: the root's HTTP clients are the platform fake.

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apoio/http_falso.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/relacao.hpp"
#include "apoio/variavel_ambiente.hpp"
#include "app/raiz.hpp"
#include "gerador/gerador.hpp"
#include "infra/config.hpp"
#include "infra/pastas.hpp"
#include "ui/atualizacao.hpp"
#include "ui/contribuinte.hpp"
#include "ui/dialogos_falsos.hpp"
#include "ui/janelas.hpp"
#include "ui/principal.hpp"
#include "ui/relacao.hpp"

namespace quenvar::teste {

namespace fs = std::filesystem;

inline std::string LerArquivo(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// Every regular file under pasta with its bytes, by relative path.
inline std::map<std::string, std::string> ConteudoDaArvore(const fs::path& pasta) {
    std::map<std::string, std::string> arvore;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        if (e.is_regular_file()) arvore[fs::relative(e.path(), pasta).string()] = LerArquivo(e.path());
    return arvore;
}

template <typename T>
T* JanelaModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Runs acao on the modal window of type T as soon as a handler shows it with
// exec(): checked at every turn of the event loop (a window may let events
// run while it loads, before its own loop starts). The watch belongs to dono.
template <typename T>
void QuandoAbrir(QObject* dono, std::function<void(T&)> acao) {
    auto* vigia = new QTimer(dono);
    vigia->setInterval(0);
    QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, acao = std::move(acao)] {
        T* janela = JanelaModal<T>();
        if (!janela) return;
        vigia->stop();
        vigia->deleteLater();
        acao(*janela);
    });
    vigia->start();
}

class Escritorio : public ::testing::Test {
  protected:
    static constexpr int Exercicio = 2025;

    void SetUp() override {
        Definir("HOME", pasta_.Caminho() / "home");
        Definir("APPDATA", pasta_.Caminho() / "dados");
        Definir("LOCALAPPDATA", pasta_.Caminho() / "local");
        Definir("XDG_DOCUMENTS_DIR", pasta_.Caminho() / "home" / "Documents");
        for (const char* nome :
             {"XDG_DATA_HOME", "WINEPREFIX", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"})
            Definir(nome, std::nullopt);
        const char* caminho = std::getenv("PATH");
        Definir("PATH", (Bin().string() + ":" + (caminho ? caminho : "/usr/bin:/bin")));
        fs::create_directories(pasta_.Caminho() / "home");
        Programa("lp", "printf '%s\\n' \"$*\" >> \"" + Registro("lp").string() + "\"");
        Programa("lpstat", "echo Impressora_do_escritorio");
        Programa("xdg-open", "printf '%s\\n' \"$*\" >> \"" + Registro("xdg-open").string() + "\"");

        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2021, 2022, 2023, 2024, 2025};
        opcoes.Declarantes = 6;
        opcoes.Semente = 1;
        opcoes.Situacoes = false;
        gerado_ = GerarInstalacoes(Rfb(), opcoes);
        // The settings as an earlier version left them; the start-up moves
        // them into the database.
        pasta_.Escrever(fs::path("dados") / "Quenvar" / "config.ini",
                        "[PGD]\r\nRaiz=" + Rfb().string() + "\r\n");
        Iniciar();
    }

    void TearDown() override {
        principal_.reset();
        raiz_ = {};
        variaveis_.clear();
    }

    // What src/app does before the main window, then the wired main window,
    // shown. The platform, also of the update checks, never answers unless
    // a test queues an answer.
    void Iniciar() {
        raiz_ = MontarRaizPrograma();
        raiz_.NovoHttp = [this] { return plataforma_; };
        principal_ = std::make_unique<TFormPrincipal>(raiz_);
        LigarJanelas(*principal_);
        principal_->show();
        QApplication::processEvents();
    }

    TFormPrincipal& Principal() { return *principal_; }
    // The program's root, as the windows share it.
    const TRaizPrograma& Programa() const { return raiz_; }
    teste::THttpFalso& Plataforma() { return *plataforma_; }
    fs::path Rfb() const { return pasta_.Caminho() / "rfb"; }
    fs::path Raiz() const { return pasta_.Caminho(); }
    const TResultadoGerador& Gerado() const { return gerado_; }
    TDialogosFalsos& Dialogos() { return *dialogos_; }

    const TDeclaranteGerado& Declarante(size_t indice = 0) const {
        std::vector<const TDeclaranteGerado*> doAno;
        for (const auto& d : gerado_.Declarantes)
            if (d.Exercicio == Exercicio) doAno.push_back(&d);
        return *doAno.at(indice);
    }

    // The arguments a desktop program was started with, once every child
    // ended, in sorted order (the children run side by side).
    std::vector<std::string> Chamadas(const std::string& programa) {
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
        std::vector<std::string> linhas;
        std::ifstream entrada(Registro(programa));
        for (std::string linha; std::getline(entrada, linha);) linhas.push_back(linha);
        std::sort(linhas.begin(), linhas.end());
        return linhas;
    }

    // Opens the declarant list from the main window and lets acao work in it
    // while it is shown; closes it unless acao did.
    void NaRelacao(const std::function<void(TFormRelacao&)>& acao) {
        bool viu = false;
        QuandoAbrir<TFormRelacao>(principal_.get(), [&](TFormRelacao& relacao) {
            viu = true;
            acao(relacao);
            if (relacao.isVisible()) relacao.reject();
        });
        principal_->BtnAbrirDeclaracao->click();
        EXPECT_TRUE(viu) << "a relacao nao abriu";
    }

    // The taxpayer window of a declarant, opened through the list.
    TFormContribuinte* AbrirFicha(const TDeclaranteGerado& d) {
        NaRelacao([&](TFormRelacao& relacao) {
            if (SelecionarNaRelacao(relacao, d.Cpf)) relacao.BtnAbrir->click();
        });
        const auto fichas = Filhas<TFormContribuinte>();
        return fichas.empty() ? nullptr : fichas.back();
    }

    template <typename T>
    std::vector<T*> Filhas() {
        std::vector<T*> filhas;
        for (QMdiSubWindow* sub : principal_->Area->subWindowList())
            if (auto* janela = qobject_cast<T*>(sub->widget())) filhas.push_back(janela);
        return filhas;
    }

  private:
    void Definir(const std::string& nome, const std::optional<fs::path>& valor) {
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>(
            nome, valor ? std::optional<std::string>(valor->string()) : std::nullopt));
    }
    fs::path Bin() const { return pasta_.Caminho() / "bin"; }
    fs::path Registro(const std::string& programa) const { return pasta_.Caminho() / (programa + ".txt"); }
    void Programa(const std::string& nome, const std::string& corpo) {
        const fs::path arquivo = pasta_.Escrever(fs::path("bin") / nome, "#!/bin/sh\n" + corpo + "\n");
        fs::permissions(arquivo, fs::perms::owner_all);
    }

    TPastaTemporaria pasta_{"quenvar-jornada"};
    std::vector<std::unique_ptr<TVariavelAmbiente>> variaveis_;
    TDialogosDeTeste dialogos_;
    std::shared_ptr<THttpFalso> plataforma_ = std::make_shared<THttpFalso>();
    TResultadoGerador gerado_;
    TRaizPrograma raiz_;
    std::unique_ptr<TFormPrincipal> principal_;
};

}  // namespace quenvar::teste
