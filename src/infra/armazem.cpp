/*
 * Keeps whole text documents under string keys, in two interchangeable stores: files below a
 * folder, or rows of the armazem table. File text is decoded by its byte-order mark and then given
 * uniform CR LF line ends, and the same line-end step runs before a file is written; the table
 * keeps the text as it is handed over. The import joins the two sides: it reads loose files with
 * the folder store's reader and stores them through the table store, each one before its file is
 * renamed.
 */
#include "infra/armazem.hpp"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "domain/comum.hpp"
#include "domain/utf8.hpp"
#include "infra/escrita_atomica.hpp"

namespace quenvar {

namespace {

// Lines split at CR LF, LF or a lone CR; a final line break does not start
// another line, so "a\n" and "a" are both one line.
std::vector<std::string_view> DividirLinhas(std::string_view texto) {
    // The views point into texto's buffer, so they hold only while that buffer lives.
    std::vector<std::string_view> linhas;
    size_t inicio = 0;
    size_t i = 0;
    while (i < texto.size()) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            linhas.push_back(texto.substr(inicio, i - inicio));
            // CR LF counts as one break; taken as two, "a\r\nb" would gain an empty line in the
            // middle.
            i += (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ? 2 : 1;
            inicio = i;
        } else {
            ++i;
        }
    }
    if (inicio < texto.size()) linhas.push_back(texto.substr(inicio));
    return linhas;
}

// Running it again changes nothing: "a\nb" becomes "a\r\nb\r\n" and then stays so. Empty text
// stays empty.
std::string JuntarComCrLf(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 16);
    for (const auto linha : DividirLinhas(texto)) {
        saida.append(linha);
        saida.append("\r\n");
    }
    return saida;
}

// UTF-16 text (without its mark) to UTF-8; a broken surrogate becomes U+FFFD
// and an odd final byte is dropped.
std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string saida;
    saida.reserve(bytes.size());
    auto unidade = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // Rounded down to whole units: 5 bytes give 4, which keeps the read of bytes[i + 1] in range.
    const size_t total = bytes.size() / 2 * 2;
    for (size_t i = 0; i < total; i += 2) {
        uint32_t u = unidade(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < total) {
            const uint32_t baixo = unidade(i + 2);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // below skips its second half.
                AnexarUtf8(saida, 0x10000 + ((u - 0xD800) << 10) + (baixo - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only this unit is replaced; the one after it is still decoded on its own.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AnexarUtf8(saida, u);
    }
    return saida;
}

// A text shorter than a mark simply fails the comparison, as substr stops at the end. Bytes
// without a mark are taken as they stand.
std::string DecodificarTexto(const std::string& bytes) {
    const std::string_view v(bytes);
    if (v.substr(0, 3) == "\xEF\xBB\xBF") return std::string(v.substr(3));
    if (v.substr(0, 2) == "\xFF\xFE") return Utf16ParaUtf8(v.substr(2), false);
    if (v.substr(0, 2) == "\xFE\xFF") return Utf16ParaUtf8(v.substr(2), true);
    return bytes;
}

// Replaces destino with the whole bytes or leaves it as it was.
void GravarSubstituindo(const std::filesystem::path& destino, std::string_view bytes) {
    try {
        GravarArquivoAtomico(destino, bytes);
    } catch (const EEscritaArquivo& e) {
        throw EArmazem("armazem_gravacao", e.what());
    }
}

// A folder or a failed lookup counts as no file; the error code keeps the lookup from throwing.
bool EhArquivo(const std::filesystem::path& caminho) {
    std::error_code ec;
    return std::filesystem::is_regular_file(caminho, ec);
}

}  // namespace

std::string LerArquivoTexto(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) throw EArmazem("armazem_leitura", "Nao foi possivel ler o arquivo " + arquivo.string());
    std::string bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad())
        throw EArmazem("armazem_leitura", "Nao foi possivel ler o arquivo " + arquivo.string());
    // Decoding comes first, because in UTF-16 a line break is a two-byte unit and cannot be found
    // byte by byte.
    return JuntarComCrLf(DecodificarTexto(bytes));
}

// ---------------------------------------------------------------------------
// TArmazemAppData

TArmazemAppData::TArmazemAppData(const std::filesystem::path& pasta)
    : pasta_(pasta.empty() ? PastaDados() : pasta / "") {}

// "..\a.ini" becomes "_/a.ini" below the folder, and "C:\x\b.ini" becomes "b.ini".
std::filesystem::path TArmazemAppData::CaminhoDaChave(const std::string& chave) const {
    std::string k = chave;
    for (char& c : k)
        if (c == '\\') c = '/';
    std::string r;
    for (size_t i = 0; i < k.size();) {
        if (k[i] == '.' && i + 1 < k.size() && k[i + 1] == '.') {
            r.push_back('_');
            i += 2;
        } else {
            r.push_back(k[i++]);
        }
    }
    // Joining an absolute path to pasta_ would discard pasta_, so a leading "/" must go before the
    // join.
    if (r.find(':') != std::string::npos || (!r.empty() && r[0] == '/'))
        r = r.substr(r.find_last_of("/:") + 1);
    return pasta_ / r;
}

bool TArmazemAppData::Existe(const std::string& chave) {
    return EhArquivo(CaminhoDaChave(chave));
}

std::string TArmazemAppData::Ler(const std::string& chave) {
    const auto arquivo = CaminhoDaChave(chave);
    // An absent key reads as empty, while a file that is there but cannot be opened raises
    // EArmazem.
    if (!EhArquivo(arquivo)) return {};
    return LerArquivoTexto(arquivo);
}

void TArmazemAppData::Gravar(const std::string& chave, const std::string& conteudo) {
    const auto arquivo = CaminhoDaChave(chave);
    std::error_code ec;
    // A key with "/" names a subfolder, which has to exist before the file is written.
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    GravarSubstituindo(arquivo, JuntarComCrLf(conteudo));
}

void TArmazemAppData::Excluir(const std::string& chave) {
    const auto arquivo = CaminhoDaChave(chave);
    // Without this test, remove would also delete an empty folder of that name.
    if (!EhArquivo(arquivo)) return;
    std::error_code ec;
    std::filesystem::remove(arquivo, ec);
}

// ---------------------------------------------------------------------------
// TArmazemSqlite

TArmazemSqlite::TArmazemSqlite(TBancoQuenvar& banco, std::function<double()> relogio)
    : banco_(banco), relogio_(relogio ? std::move(relogio) : std::function<double()>(AgoraLocal)) {}

// A stored empty text counts as present, a difference that Ler cannot show.
bool TArmazemSqlite::Existe(const std::string& chave) {
    auto consulta = banco_.NovaConsulta("SELECT 1 FROM armazem WHERE chave = :c");
    consulta->DefinirTexto("c", chave);
    return consulta->Proxima();
}

std::string TArmazemSqlite::Ler(const std::string& chave) {
    auto consulta = banco_.NovaConsulta("SELECT conteudo FROM armazem WHERE chave = :c");
    consulta->DefinirTexto("c", chave);
    if (!consulta->Proxima()) return {};
    return consulta->Texto(0);
}

void TArmazemSqlite::Gravar(const std::string& chave, const std::string& conteudo) {
    // A named parameter has one index however often it appears, so :v and :q are bound once for
    // both branches.
    auto consulta = banco_.NovaConsulta(
        "INSERT INTO armazem (chave, conteudo, atualizado_em) VALUES (:c, :v, :q) ON CONFLICT(chave) DO "
        "UPDATE SET "
        "conteudo = :v, atualizado_em = :q");
    consulta->DefinirTexto("c", chave)
        .DefinirTexto("v", conteudo)
        .DefinirTexto("q", FormatarMomentoBanco(relogio_()));
    consulta->Executar();
    // Does nothing inside Alterar, so the write stays part of the larger transaction and is undone
    // with it.
    banco_.Confirmar();
}

void TArmazemSqlite::Excluir(const std::string& chave) {
    auto consulta = banco_.NovaConsulta("DELETE FROM armazem WHERE chave = :c");
    consulta->DefinirTexto("c", chave);
    consulta->Executar();
    banco_.Confirmar();
}

// The write lock is taken before acao's first read. If acao throws, its writes are rolled back and
// the exception goes on to the caller.
void TArmazemSqlite::Alterar(const std::function<void()>& acao) {
    banco_.EmTransacao(acao);
}

// ---------------------------------------------------------------------------
// Legacy import

int MigrarArquivosLegados(TBancoQuenvar& banco, const std::filesystem::path& pasta) {
    std::error_code ec;
    if (!std::filesystem::is_directory(pasta, ec)) return 0;

    // The names are taken first: the renames below must not disturb the walk.
    std::vector<std::filesystem::path> arquivos;
    // An error ends the walk, but the files gathered until then are still imported.
    for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (EhArquivo(it->path())) arquivos.push_back(it->path());

    TArmazemSqlite armazem(banco);
    int importados = 0;
    for (const auto& arquivo : arquivos) {
        try {
            const std::string nome = arquivo.filename().string();
            // The last dot decides, so "config.ini.migrado" has the extension ".migrado" and is
            // passed over on later runs.
            const size_t ponto = nome.rfind('.');
            const std::string extensao =
                ponto == std::string::npos ? std::string() : Minusculas(nome.substr(ponto));
            if (extensao != ".json" && extensao != ".ini") continue;
            // The old folder store ignored case, so "GRUPOS.JSON" was the
            // document its readers found under "grupos.json".
            const std::string chave = Minusculas(nome);
            // Also settles names that differ only in case: the first one walked takes the key, and
            // the other file stays in place.
            if (armazem.Existe(chave)) continue;
            armazem.Gravar(chave, LerArquivoTexto(arquivo));
            // Counted once stored, whether or not the rename below succeeds.
            ++importados;
            // An older copy already set aside is kept: the file then stays in
            // place, and its key now exists, so it is not imported again.
            const std::filesystem::path migrado = arquivo.string() + ".migrado";
            std::error_code erro;
            if (!std::filesystem::exists(migrado, erro) && !erro)
                std::filesystem::rename(arquivo, migrado, erro);
        } catch (const std::exception&) {
            // One unreadable file must not stop the others.
        }
    }
    return importados;
}

}  // namespace quenvar
