#include "infra/config.hpp"

namespace quenvar {

namespace {

constexpr const char* kChave = "config.ini";

// Trims blanks and control characters from both ends.
std::string_view AparaIni(std::string_view texto) {
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ') ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
    return texto.substr(inicio, fim - inicio);
}

// A value goes into the text on one line of its own: every control
// character becomes a space, so no value can start another line or section.
std::string LimparValor(std::string_view valor) {
    std::string limpo(valor);
    for (char& c : limpo) {
        const auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u == 0x7F) c = ' ';
    }
    return limpo;
}

// What a setter stores: cleaned, then trimmed.
std::string ValorDefinido(std::string_view valor) {
    return std::string(AparaIni(LimparValor(valor)));
}

std::string SemDelimitadorFinal(std::string texto) {
    if (!texto.empty() && (texto.back() == '\\' || texto.back() == '/')) texto.pop_back();
    return texto;
}

std::string SemBarrasFinais(std::string texto) {
    while (!texto.empty() && texto.back() == '/') texto.pop_back();
    return texto;
}

}  // namespace

std::string LerValorIni(std::string_view texto, std::string_view secao, std::string_view chave,
                        std::string_view padrao) {
    if (AparaIni(texto).empty()) return std::string(padrao);
    const std::string secaoProcurada = Maiusculas(secao);
    const std::string chaveProcurada = Maiusculas(chave);
    std::string secaoAtual;
    size_t pos = 0;
    while (pos <= texto.size()) {
        size_t fim = texto.find_first_of("\r\n", pos);
        if (fim == std::string_view::npos) fim = texto.size();
        const std::string_view linha = AparaIni(texto.substr(pos, fim - pos));
        pos = fim + ((fim + 1 < texto.size() && texto[fim] == '\r' && texto[fim + 1] == '\n') ? 2 : 1);

        if (linha.empty() || linha[0] == ';' || linha[0] == '#') continue;
        if (linha.size() >= 2 && linha.front() == '[' && linha.back() == ']') {
            secaoAtual = Maiusculas(linha.substr(1, linha.size() - 2));
            continue;
        }
        if (secaoAtual != secaoProcurada) continue;
        const size_t igual = linha.find('=');
        if (igual == std::string_view::npos) continue;
        if (Maiusculas(AparaIni(linha.substr(0, igual))) != chaveProcurada) continue;
        return std::string(AparaIni(linha.substr(igual + 1)));
    }
    return std::string(padrao);
}

bool TextoParaBooleano(std::string_view texto) {
    const std::string t = Minusculas(AparaIni(texto));
    return t == "1" || t == "sim" || t == "true";
}

TConfigApp::TConfigApp(std::shared_ptr<IArmazemTexto> armazem) : armazem_(std::move(armazem)) {}

void TConfigApp::Carregar() {
    if (carregado_) return;
    const std::string texto = armazem_->Ler(kChave);
    // Each value as a save would write it (control characters, DEL
    // included, made spaces), so that a save never changes what was read:
    // "previa" followed by a DEL is not the channel "previa" until a save
    // turns the DEL into a trailing blank.
    const auto ler = [&texto](std::string_view secao, std::string_view chave, std::string_view padrao) {
        return ValorDefinido(LerValorIni(texto, secao, chave, padrao));
    };
    raizPGD_ = SemDelimitadorFinal(ler("PGD", "Raiz", ""));
    tema_ = ler("App", "Tema", "claro");
    versao_ = ler("App", "Versao", "");
    servidor_ = SemBarrasFinais(ler("Plataforma", "Servidor", ""));
    chaveApi_ = ler("Plataforma", "ChaveApi", "");
    nome_ = ler("Plataforma", "Nome", "");
    nuvem_ = TextoParaBooleano(ler("Cofre", "Nuvem", ""));
    canal_ = Minusculas(ler("Atualizacao", "Canal", ""));
    origem_ = Minusculas(ler("Atualizacao", "Origem", ""));
    carregado_ = true;
}

void TConfigApp::Salvar() {
    // Saving before any read would write the defaults over the stored text.
    Carregar();
    std::string t;
    auto linha = [&t](std::string_view nome, std::string_view valor) {
        t.append(nome);
        t.append(LimparValor(valor));
        t.append("\r\n");
    };
    linha("[PGD]", "");
    linha("Raiz=", raizPGD_);
    linha("", "");
    linha("[App]", "");
    linha("Versao=", versao_);
    linha("Tema=", tema_);
    linha("", "");
    linha("[Plataforma]", "");
    linha("Servidor=", servidor_);
    linha("ChaveApi=", chaveApi_);
    linha("Nome=", nome_);
    linha("", "");
    linha("[Cofre]", "");
    linha("Nuvem=", nuvem_ ? "1" : "0");
    linha("", "");
    linha("[Atualizacao]", "");
    linha("Canal=", canal_);
    linha("Origem=", origem_);
    armazem_->Gravar(kChave, t);
}

void TConfigApp::AlterarChaves(const std::function<void()>& definir) {
    // Read afresh inside the store's unit of change, so that a key another
    // running copy stored meanwhile is written back as it now is.
    try {
        armazem_->Alterar([&] {
            carregado_ = false;
            Carregar();
            definir();
            Salvar();
        });
    } catch (...) {
        // Nothing was stored: the next getter reads the store again instead
        // of showing a value that is kept nowhere.
        carregado_ = false;
        throw;
    }
}

std::string TConfigApp::RaizPGD() {
    Carregar();
    return raizPGD_;
}

std::string TConfigApp::Versao() {
    Carregar();
    return versao_;
}

std::string TConfigApp::Servidor() {
    Carregar();
    return servidor_;
}

std::string TConfigApp::ChaveApi() {
    Carregar();
    return chaveApi_;
}

std::string TConfigApp::Nome() {
    Carregar();
    return nome_;
}

bool TConfigApp::BackupNaNuvem() {
    Carregar();
    return nuvem_;
}

std::string TConfigApp::Canal() {
    Carregar();
    return canal_ == "previa" ? "previa" : "estavel";
}

std::string TConfigApp::Origem() {
    Carregar();
    return origem_;
}

bool TConfigApp::PlataformaConfigurada() {
    Carregar();
    return !servidor_.empty() && !chaveApi_.empty();
}

void TConfigApp::DefinirRaizPGD(std::string_view pasta) {
    AlterarChaves([&] { raizPGD_ = SemDelimitadorFinal(ValorDefinido(pasta)); });
}

void TConfigApp::DefinirVersao(std::string_view versao) {
    AlterarChaves([&] { versao_ = ValorDefinido(versao); });
}

void TConfigApp::DefinirServidor(std::string_view url) {
    AlterarChaves([&] { servidor_ = SemBarrasFinais(ValorDefinido(url)); });
}

void TConfigApp::DefinirPlataforma(std::string_view servidor, std::string_view chaveApi,
                                   std::string_view nome) {
    AlterarChaves([&] {
        servidor_ = SemBarrasFinais(ValorDefinido(servidor));
        chaveApi_ = ValorDefinido(chaveApi);
        nome_ = ValorDefinido(nome);
    });
}

void TConfigApp::DefinirBackupNaNuvem(bool ligado) {
    AlterarChaves([&] { nuvem_ = ligado; });
}

void TConfigApp::DefinirCanal(std::string_view canal) {
    AlterarChaves([&] { canal_ = Minusculas(ValorDefinido(canal)) == "previa" ? "previa" : "estavel"; });
}

}  // namespace quenvar
