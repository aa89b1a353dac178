#include "rfb/localizador.hpp"

#include <cstdlib>
#include <set>
#include <utility>

#include "domain/comum.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

bool EhDelimitador(char c) {
    return c == '/' || c == '\\';
}

// The text without one trailing path delimiter; a lone "/" stays.
std::string SemDelimitadorFinal(std::string texto) {
    if (texto.size() > 1 && EhDelimitador(texto.back())) texto.pop_back();
    return texto;
}

// The value of an environment variable; empty when unset.
std::string Ambiente(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor ? std::string(valor) : std::string();
}

// How two spellings of one folder are recognised as the same: normalised,
// without a trailing delimiter, ASCII letters in upper case.
std::string ChaveDePasta(const fs::path& pasta) {
    return Maiusculas(SemDelimitadorFinal(pasta.lexically_normal().string()));
}

}  // namespace

int ExercicioDaPasta(const fs::path& pasta) {
    const std::string caminho = SemDelimitadorFinal(pasta.string());
    const std::string nome = fs::path(caminho).filename().string();
    if (nome.size() < 5 || Maiusculas(nome.substr(0, 4)) != "IRPF") return 0;
    const std::string ano = nome.substr(4);
    // A year needs at most four significant digits; longer texts are refused
    // before they could overflow.
    if (ano.size() > 9) return 0;
    int valor = 0;
    for (char c : ano) {
        if (c < '0' || c > '9') return 0;
        valor = valor * 10 + (c - '0');
    }
    return (valor >= 2000 && valor <= 2100) ? valor : 0;
}

std::vector<fs::path> PastasCandidatasRfb() {
    std::vector<fs::path> raizes;
    const std::string home = Ambiente("HOME");
    std::string wine = Ambiente("WINEPREFIX");
    if (wine.empty() && !home.empty()) wine = (fs::path(home) / ".wine").string();
    const fs::path driveC = wine.empty() ? fs::path() : fs::path(wine) / "drive_c";

    if (!home.empty()) raizes.push_back(fs::path(home) / "ProgramasRFB");
    if (!driveC.empty()) raizes.push_back(driveC / "Arquivos de Programas RFB");
    for (const char* variavel : {"ProgramFiles", "ProgramFiles(x86)", "ProgramData"}) {
        const std::string valor = Ambiente(variavel);
        if (!valor.empty()) raizes.push_back(fs::path(valor) / "RFB");
    }
    if (!driveC.empty()) {
        raizes.push_back(driveC / "Program Files" / "RFB");
        raizes.push_back(driveC / "Program Files (x86)" / "RFB");
        raizes.push_back(driveC / "ProgramData" / "RFB");
    }
    return raizes;
}

std::string InstallLocationIRPF(int /*ano*/) {
    return {};
}

TLocalizadorPGD::TLocalizadorPGD(std::shared_ptr<IFileSystem> fs, TLocalRegistrado registro)
    : fs_(std::move(fs)), registro_(registro ? std::move(registro) : TLocalRegistrado(InstallLocationIRPF)) {}

void TLocalizadorPGD::AdicionarPasta(std::string_view pasta) {
    const std::string texto = Aparar(pasta);
    if (texto.empty()) return;
    pastasExtras_.emplace_back(SemDelimitadorFinal(texto));
}

std::optional<TInstalacaoPGD> TLocalizadorPGD::CriarInstalacao(const fs::path& pasta) const {
    const int exercicio = ExercicioDaPasta(pasta);
    if (exercicio == 0) return std::nullopt;
    TInstalacaoPGD inst;
    inst.Exercicio = exercicio;
    inst.Raiz = fs::path(SemDelimitadorFinal(pasta.string()));
    inst.PastaDados = inst.Raiz / "aplicacao" / "dados";
    inst.PastaTransmitidas = inst.Raiz / "transmitidas";
    inst.PastaGravadas = inst.Raiz / "gravadas";
    inst.ArquivoIndice = inst.PastaDados / "iddeclaracoes.xml";
    // Anything at the index's name (a folder, a FIFO, a link that leads
    // nowhere, a file in a folder the user may not search) is an index that
    // cannot be read, not a missing one: its read fails and says why. Only a
    // name that holds no regular file costs the second look.
    inst.TemIndice =
        fs_->FileExists(inst.ArquivoIndice) || fs_->OpenError(inst.ArquivoIndice) != kNomeAusente;
    return inst;
}

void TLocalizadorPGD::Localizar(std::vector<TInstalacaoPGD>& lista) const {
    const auto temAno = [&lista](int ano) {
        for (const TInstalacaoPGD& i : lista)
            if (i.Exercicio == ano) return true;
        return false;
    };
    const auto acrescentar = [&](std::optional<TInstalacaoPGD> inst) {
        if (inst && !temAno(inst->Exercicio)) lista.push_back(std::move(*inst));
    };

    std::set<std::string> vistas;
    for (const fs::path& raiz : pastasExtras_) vistas.insert(ChaveDePasta(raiz));

    // Extra roots. The settings may name the installation folder itself
    // rather than the folder that holds it; that folder is described as it is.
    for (const fs::path& raiz : pastasExtras_) {
        if (!fs_->DirectoryExists(raiz)) continue;
        if (ExercicioDaPasta(raiz) != 0) {
            acrescentar(CriarInstalacao(raiz));
            continue;
        }
        for (const fs::path& sub : fs_->ListDirectories(raiz)) acrescentar(CriarInstalacao(sub));
    }

    // Default roots; a folder reached twice (two variables naming one folder,
    // or an extra root) is described once.
    for (const fs::path& raiz : PastasCandidatasRfb()) {
        if (!fs_->DirectoryExists(raiz)) continue;
        for (const fs::path& sub : fs_->ListDirectories(raiz)) {
            if (!vistas.insert(ChaveDePasta(sub)).second) continue;
            acrescentar(CriarInstalacao(sub));
        }
    }

    // The system's record, only for years still missing.
    for (int ano = 2015; ano <= 2035; ++ano) {
        const std::string local = SemDelimitadorFinal(Aparar(registro_(ano)));
        if (local.empty() || temAno(ano) || !fs_->DirectoryExists(local)) continue;
        if (auto inst = CriarInstalacao(local)) lista.push_back(std::move(*inst));
    }

    // Newest first: each position takes the greatest year of what follows it.
    for (size_t i = 0; i + 1 < lista.size(); ++i)
        for (size_t j = i + 1; j < lista.size(); ++j)
            if (lista[j].Exercicio > lista[i].Exercicio) std::swap(lista[i], lista[j]);
}

}  // namespace quenvar
