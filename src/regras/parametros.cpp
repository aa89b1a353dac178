/*
 * Locates, reads and answers queries about a JSON file of rule settings. CaminhoPadrao yields a
 * path for Carregar, which reads the bytes and hands them to CarregarTexto; that one repairs the
 * encoding, parses the text and stores the tree in Json. The query methods walk Json again on each
 * call through Membro, so before a load, or after a failed one, they answer with the caller's
 * default, false or an absent date. Loading replaces the tree, so a pointer obtained from Regra
 * must not be kept across it.
 */
#include "regras/parametros.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace quenvar {

namespace fs = std::filesystem;

namespace {

const fs::path kArquivo = fs::path("config") / "regras_pendencia.json";

// The link /proc/self/exe names the running binary on Linux. Where it cannot be read the result is
// empty, and the first two candidates of PrimeiroExistente then become relative to the working
// folder.
fs::path PastaDoPrograma() {
    std::error_code ec;
    const fs::path executavel = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : executavel.parent_path();
}

bool ArquivoExiste(const fs::path& caminho) {
    std::error_code ec;
    return fs::is_regular_file(caminho, ec);
}

// Null in gives null out, so lookups nest without a test at each level: with no "regras" member
// the inner call returns nullptr and the outer one passes it on.
const nlohmann::json* Membro(const nlohmann::json* objeto, const std::string& nome) {
    if (objeto == nullptr || !objeto->is_object()) return nullptr;
    const auto it = objeto->find(nome);
    return it == objeto->end() ? nullptr : &*it;
}

// A whole number made only of ASCII digits.
bool LerNumeroInteiro(std::string_view texto, int& numero) {
    if (texto.empty()) return false;
    numero = 0;
    for (const char c : texto) {
        if (c < '0' || c > '9') return false;
        // Prazo passes at most four digits, so the result stays at or below 9999 and cannot
        // overflow an int.
        numero = numero * 10 + (c - '0');
    }
    return true;
}

// The text with every byte that does not belong to a well-formed UTF-8
// character replaced by U+FFFD, so that a file saved in another encoding
// (an accented title in Windows-1252) spoils only the texts that hold such
// bytes instead of the whole file.
std::string Utf8Saneado(std::string_view texto) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(texto[i]); };
    // The bounds test comes first, so a character cut off at the end of the text counts as
    // malformed instead of being read past the end.
    const auto continuacao = [&](size_t i) { return i < texto.size() && (byte(i) & 0xC0) == 0x80; };
    std::string saida;
    saida.reserve(texto.size());
    size_t i = 0;
    while (i < texto.size()) {
        const unsigned char c = byte(i);
        size_t tamanho = 0;
        if (c < 0x80) {
            tamanho = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            tamanho = continuacao(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            const bool segundo =
                i + 1 < texto.size() && (c == 0xE0   ? byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF
                                         : c == 0xED ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F
                                                     : continuacao(i + 1));
            tamanho = segundo && continuacao(i + 2) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // No overlong forms (F0 80..8F) and nothing above U+10FFFF.
            const bool segundo =
                i + 1 < texto.size() && (c == 0xF0   ? byte(i + 1) >= 0x90 && byte(i + 1) <= 0xBF
                                         : c == 0xF4 ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x8F
                                                     : continuacao(i + 1));
            tamanho = segundo && continuacao(i + 2) && continuacao(i + 3) ? 4 : 0;
        }
        // Zero also covers the bytes that match no branch above: a stray continuation byte, C0, C1
        // and F5 to FF.
        if (tamanho == 0) {
            saida += "\xEF\xBF\xBD";
            // Advancing one byte, whatever length the lead byte announced, keeps what follows: in
            // E9 22, a Windows-1252 "é" before a closing quote, E9 is replaced and the quote still
            // ends the JSON string.
            ++i;
        } else {
            saida.append(texto.substr(i, tamanho));
            i += tamanho;
        }
    }
    return saida;
}

}  // namespace

fs::path TParametrosRegras::PrimeiroExistente(const fs::path& pastaPrograma, const fs::path& pastaTrabalho) {
    const fs::path candidatos[] = {
        pastaPrograma / kArquivo,
        pastaPrograma / ".." / kArquivo,
        pastaTrabalho / kArquivo,
    };
    for (const auto& c : candidatos) {
        if (c.empty() || !ArquivoExiste(c)) continue;
        std::error_code ec;
        const fs::path completo = fs::absolute(c, ec);
        // Normalizing folds the ".." of the second candidate: /opt/app/bin/../config becomes
        // /opt/app/config. It works on the text of the path and follows no links.
        return (ec ? c : completo).lexically_normal();
    }
    return {};
}

fs::path TParametrosRegras::CaminhoPadrao() {
    std::error_code ec;
    const fs::path atual = fs::current_path(ec);
    return PrimeiroExistente(PastaDoPrograma(), ec ? fs::path() : atual);
}

bool TParametrosRegras::Carregar(const fs::path& caminho) {
    // Cleared before the first check, so that a failed load cannot leave the settings of an
    // earlier file in force.
    Json = nullptr;
    if (caminho.empty() || !ArquivoExiste(caminho)) return false;
    std::ifstream entrada(caminho, std::ios::binary);
    if (!entrada) return false;
    std::string texto((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad()) return false;
    return CarregarTexto(texto);
}

bool TParametrosRegras::CarregarTexto(const std::string& texto) {
    Json = nullptr;
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next line tests.
    auto lido = nlohmann::json::parse(Utf8Saneado(texto), nullptr, false);
    if (lido.is_discarded() || !lido.is_object()) return false;
    Json = std::move(lido);
    return true;
}

const nlohmann::json* TParametrosRegras::Regra(const std::string& id) const {
    const auto* regra = Membro(Membro(&Json, "regras"), id);
    return regra && regra->is_object() ? regra : nullptr;
}

bool TParametrosRegras::Ativa(const std::string& id, bool padrao) const {
    const auto* m = Membro(Regra(id), "ativa");
    return m && m->is_boolean() ? m->get<bool>() : padrao;
}

TSeveridade TParametrosRegras::Severidade(const std::string& id, TSeveridade padrao) const {
    const auto* m = Membro(Regra(id), "severidade");
    // Any text goes through SeveridadeDeTexto, so padrao answers for a missing member or another
    // JSON type, not for an unknown word.
    return m && m->is_string() ? SeveridadeDeTexto(m->get_ref<const std::string&>()) : padrao;
}

std::string TParametrosRegras::Titulo(const std::string& id, const std::string& padrao) const {
    const auto* m = Membro(Regra(id), "titulo");
    // Trimming serves the blank test alone; a title that passes is returned with its outer spaces.
    if (!m || !m->is_string() || Aparar(m->get_ref<const std::string&>()).empty()) return padrao;
    return m->get<std::string>();
}

double TParametrosRegras::Numero(const std::string& id, const std::string& nome, double padrao) const {
    const auto* m = Membro(Regra(id), nome);
    if (!m || !m->is_number()) return padrao;
    const double v = m->get<double>();
    // Both ends are accepted: 0 and 1e12 are used as they are, while -1 or 2e12 gives padrao.
    return std::isfinite(v) && v >= 0 && v <= kMaiorNumero ? v : padrao;
}

bool TParametrosRegras::GrupoIsento(const std::string& id, const std::string& grupo) const {
    const auto* lista = Membro(Regra(id), "grupos_isentos");
    if (!lista || !lista->is_array()) return false;
    for (const auto& e : *lista)
        if (e.is_string() && e.get_ref<const std::string&>() == grupo) return true;
    return false;
}

TDataHora TParametrosRegras::Prazo(const std::string& id, int exercicio) const {
    const auto* prazo = Membro(Membro(Regra(id), "prazo_por_exercicio"), std::to_string(exercicio));
    if (!prazo || !prazo->is_string()) return TDataHora::Vazia();
    const std::string& t = prazo->get_ref<const std::string&>();
    // Ten characters guarantee the three slices below: "2025-05-30" gives 2025 from position 0, 5
    // from position 5 and 30 from position 8. Positions 4 and 7, and anything after the tenth
    // character, are not looked at.
    if (t.size() < 10) return TDataHora::Vazia();
    int ano = 0;
    int mes = 0;
    int dia = 0;
    const std::string_view v(t);
    if (!LerNumeroInteiro(v.substr(0, 4), ano) || !LerNumeroInteiro(v.substr(5, 2), mes) ||
        !LerNumeroInteiro(v.substr(8, 2), dia))
        return TDataHora::Vazia();
    return TDataHora::DeCampos(ano, mes, dia);
}

}  // namespace quenvar
