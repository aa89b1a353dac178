/*
 * Exercises the backup package, a ZIP of files plus a manifest.json holding their names, origins
 * and SHA-256 digests, in both directions. Round trips go through Empacotar and Desempacotar, with
 * AbrirZip looking at the raw archive in between. Refusals of bad input start from archives built
 * by MontarZip, some then patched byte by byte by Renomear or DeclararTamanho. Falha turns the
 * exception into a code and message that the tables compare, next to the state in which the item
 * list is left. The last tests pass a size bound to the constructor, while the fixture uses the
 * default one.
 */
#include "cofre/pacote.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <nlohmann/json.hpp>

#include <utility>

#include "cofre/falha.hpp"
#include "cripto/openssl.hpp"

using namespace quenvar;

namespace {

using TEntradas = std::vector<std::pair<std::string, std::string>>;

// A ZIP archive made directly with libzip, so that a test can hold entries
// our packer would never write.
TBytes MontarZip(const TEntradas& entradas) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* zip = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    // zip_close gives up one reference to the source. This extra one keeps the buffer alive so
    // that the finished archive can be read from it below; zip_source_free then drops it.
    zip_source_keep(fonte);
    for (const auto& [nome, conteudo] : entradas) {
        // The last argument 0 leaves the memory with the caller, and libzip reads it only when the
        // archive is closed, so entradas must stay unchanged until zip_close returns.
        zip_source_t* s = zip_source_buffer(zip, conteudo.data(), conteudo.size(), 0);
        EXPECT_GE(zip_file_add(zip, nome.c_str(), s, ZIP_FL_ENC_UTF_8), 0) << nome;
    }
    EXPECT_EQ(zip_close(zip), 0);
    zip_stat_t estado;
    zip_source_stat(fonte, &estado);
    // The size is known only after zip_close has written the archive into the source, so the stat
    // and the read have to come after it.
    TBytes bytes(estado.size);
    zip_source_open(fonte);
    zip_source_read(fonte, bytes.data(), bytes.size());
    zip_source_close(fonte);
    zip_source_free(fonte);
    zip_error_fini(&erro);
    return bytes;
}

// The entries of an archive, in stored order.
TEntradas AbrirZip(const TBytes& dados) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(dados.data(), dados.size(), 0, &erro);
    zip_t* zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    TEntradas entradas;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t estado;
        zip_stat_index(zip, i, 0, &estado);
        // The size from the stat is the uncompressed one, so the buffer takes the whole inflated
        // entry in one read.
        std::string conteudo(estado.size, '\0');
        zip_file_t* f = zip_fopen_index(zip, i, 0);
        zip_fread(f, conteudo.data(), conteudo.size());
        zip_fclose(f);
        entradas.emplace_back(estado.name, conteudo);
    }
    // Frees the source as well, since no extra reference was taken here. The names in estado
    // belong to the archive, which is why they were copied into entradas before this point.
    zip_close(zip);
    zip_error_fini(&erro);
    return entradas;
}

// Renames an entry in place, in both the local and the central header, to a
// name of the same length that libzip itself would not write.
TBytes Renomear(TBytes zip, const std::string& de, const std::string& para) {
    // Each match in the archive is overwritten, not just those in headers, so the name must not
    // occur elsewhere. The callers pair it with an empty manifest list for that reason. Checksums
    // still hold, because a ZIP entry's CRC covers its contents and not its name.
    for (size_t i = 0; i + de.size() <= zip.size(); ++i) {
        if (std::equal(de.begin(), de.end(), zip.begin() + static_cast<std::ptrdiff_t>(i))) {
            std::copy(para.begin(), para.end(), zip.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return zip;
}

// Sets the uncompressed size an entry declares, in both the local and the
// central header, leaving its compressed data as it is.
TBytes DeclararTamanho(TBytes zip, const std::string& nome, uint32_t tamanho) {
    auto nomeEm = [&](size_t inicio) {
        return inicio + nome.size() <= zip.size() &&
               std::equal(nome.begin(), nome.end(), zip.begin() + static_cast<std::ptrdiff_t>(inicio));
    };
    auto gravar = [&](size_t pos) {
        // ZIP fields are little-endian, lowest byte first: 1000 is 0x3E8 and is stored as E8 03 00
        // 00.
        for (int i = 0; i < 4; ++i)
            zip[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(tamanho >> (8 * i));
    };
    // The 46 bytes are the fixed part of a central header, the longer of the two kinds, so the
    // signature reads and the size writes stay inside the archive. nomeEm checks the bound for the
    // name that follows.
    for (size_t i = 0; i + 46 <= zip.size(); ++i) {
        if (zip[i] != 'P' || zip[i + 1] != 'K') continue;
        // In a local header the name starts at byte 30 and the uncompressed size at 22; in a
        // central header they are at 46 and 24. Both copies are changed so that they agree with
        // each other.
        if (zip[i + 2] == 3 && zip[i + 3] == 4 && nomeEm(i + 30)) gravar(i + 22);
        if (zip[i + 2] == 1 && zip[i + 3] == 2 && nomeEm(i + 46)) gravar(i + 24);
    }
    return zip;
}

std::string Sha(const std::string& texto) {
    return BytesParaHex(TCriptoOpenSsl().Sha256(TextoParaBytes(texto)));
}

// Writes a smaller manifest than the packer does, with no gerado_em and no tamanho. CasosAceitos
// unpacks archives carrying it, so the reader must go on accepting a manifest without those two
// fields.
std::string Manifesto(const std::vector<std::pair<std::string, std::string>>& arquivos) {
    nlohmann::json m = {
        {"versao", 1}, {"cpf", "12345678909"}, {"exercicio", 2025}, {"arquivos", nlohmann::json::array()}};
    for (const auto& [nome, sha] : arquivos)
        m["arquivos"].push_back({{"nome", nome}, {"origem", "C:\\x"}, {"sha256", sha}});
    return m.dump();
}

// The origin path ends in the content, not in the name, so items with different contents also have
// different origins. The digest starts empty because Empacotar fills it in, which lets a test see
// whether packing got that far.
TItemPacote Item(std::string nome, std::string conteudo) {
    return {std::move(nome), "C:\\IRPF2025\\transmitidas\\" + conteudo, TextoParaBytes(conteudo), ""};
}

const char* const Divergente =
    "O arquivo \"%s\" nao confere com o manifesto. A restauracao foi interrompida \xE2\x80\x94 restaurar uma "
    "declaracao pela metade e pior do que nao restaurar.";

// Replaces just the first %s, and the model must contain one, since replace throws when find
// returns npos.
std::string Com(const char* modelo, const std::string& nome) {
    std::string t = modelo;
    return t.replace(t.find("%s"), 2, nome);
}

class Pacote : public ::testing::Test {
  protected:
    TPacoteDeclaracao pacote{std::make_shared<TCriptoOpenSsl>()};
};

}  // namespace

TEST(SanitizarNomeEntrada, NomeUnicoSeguro) {
    struct Caso {
        std::string nome;
        std::string seguro;
    };
    // What follows the last slash, backslash or colon is kept. In that rest each pair of dots and
    // each control character becomes one underscore, so "a..b.txt" gives "a_b.txt" and four dots
    // give two underscores. A result that is empty or a single dot also becomes an underscore.
    // UTF-8 letters pass unchanged.
    const Caso casos[] = {
        {"a\\b.txt", "b.txt"},
        {"..\\..\\x", "x"},
        {"../../x", "x"},
        {"C:name", "name"},
        {"C:\\dir\\a.dec", "a.dec"},
        {"dir/", "_"},
        {"", "_"},
        {".", "_"},
        {"..", "_"},
        {"a..b.txt", "a_b.txt"},
        {"....", "__"},
        {"/abs.txt", "abs.txt"},
        {"\\\\servidor\\pasta\\f.txt", "f.txt"},
        {std::string("a\x01\nb\x7F", 5), "a__b_"},
        {"12345678909-IRPF-A-2025-2024-ORIGI.DEC", "12345678909-IRPF-A-2025-2024-ORIGI.DEC"},
        {"declara\xC3\xA7\xC3\xA3o.xml", "declara\xC3\xA7\xC3\xA3o.xml"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(SanitizarNomeEntrada(c.nome), c.seguro);
        EXPECT_EQ(SanitizarNomeEntrada(c.seguro), c.seguro);  // a fixed point
    }
}

TEST_F(Pacote, IdaEVoltaNaOrdemComManifesto) {
    std::vector<TItemPacote> itens = {Item("b.DEC", "segundo"), Item("a.REC", "primeiro"),
                                      Item("vazio.txt", "")};
    // The list is an output too: Empacotar writes each item's digest into it, and the comparison
    // after unpacking relies on those values.
    const TBytes zip = pacote.Empacotar(itens, "123.456.789-09", 2025, "2025-04-10T09:30:00");
    EXPECT_EQ(itens[0].Sha256, Sha("segundo"));
    // The SHA-256 of empty input, so an empty file is packed with a real digest and not with a
    // blank one.
    EXPECT_EQ(itens[2].Sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const TEntradas entradas = AbrirZip(zip);
    ASSERT_EQ(entradas.size(), 4u);
    EXPECT_EQ(entradas[0], (std::pair<std::string, std::string>{"b.DEC", "segundo"}));
    EXPECT_EQ(entradas[1].first, "a.REC");
    EXPECT_EQ(entradas[2], (std::pair<std::string, std::string>{"vazio.txt", ""}));
    EXPECT_EQ(entradas[3].first, "manifest.json");
    const std::string& manifesto = entradas[3].second;
    // Compared as text because the order of the keys and the indentation are part of what is
    // pinned. Parsing into nlohmann::json sorts the keys by name and would hide a change in order.
    EXPECT_EQ(
        manifesto.rfind("{\n  \"versao\": 1,\n  \"cpf\": \"123.456.789-09\",\n  \"exercicio\": 2025,\n  "
                        "\"gerado_em\": \"2025-04-10T09:30:00\",\n  \"arquivos\": [\n    {\n      \"nome\": "
                        "\"b.DEC\",\n      \"origem\": ",
                        0),
        0u)
        << manifesto;
    const auto m = nlohmann::json::parse(manifesto);
    EXPECT_EQ(m["arquivos"][0]["tamanho"], 7);
    EXPECT_EQ(m["arquivos"][1]["sha256"], Sha("primeiro"));

    // Starts with a leftover item to show that Desempacotar replaces the list: three items must
    // come back, not four.
    std::vector<TItemPacote> lidos = {Item("sobra", "x")};
    pacote.Desempacotar(zip, lidos);
    ASSERT_EQ(lidos.size(), 3u);
    for (size_t i = 0; i < lidos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lidos[i].Nome, itens[i].Nome);
        EXPECT_EQ(lidos[i].Origem, itens[i].Origem);
        EXPECT_EQ(lidos[i].Conteudo, itens[i].Conteudo);
        EXPECT_EQ(lidos[i].Sha256, itens[i].Sha256);
    }
}

TEST_F(Pacote, NomesComPastaEmpacotamEDesempacotam) {
    // The archive gets the cleaned names while the manifest keeps the given ones, so unpacking has
    // to match "sub/a.txt" to the entry "a.txt". The entry order checked below is the order of
    // this list.
    std::vector<TItemPacote> itens = {Item("sub/a.txt", "a"), Item("..\\..\\b.txt", "b"),
                                      Item("C:c.txt", "c"), Item("declara\xC3\xA7\xC3\xA3o.xml", "d")};
    const TBytes zip = pacote.Empacotar(itens, "12345678909", 2025, "agora");
    const TEntradas entradas = AbrirZip(zip);
    EXPECT_EQ(entradas[0].first, "a.txt");
    EXPECT_EQ(entradas[1].first, "b.txt");
    EXPECT_EQ(entradas[2].first, "c.txt");
    std::vector<TItemPacote> lidos;
    pacote.Desempacotar(zip, lidos);
    ASSERT_EQ(lidos.size(), 4u);
    EXPECT_EQ(lidos[0].Nome, "sub/a.txt");  // the manifest keeps the name as given
    EXPECT_EQ(BytesParaTexto(lidos[1].Conteudo), "b");
    EXPECT_EQ(SanitizarNomeEntrada(lidos[1].Nome), "b.txt");
    EXPECT_EQ(entradas[3].first, "declara\xC3\xA7\xC3\xA3o.xml");
    EXPECT_EQ(BytesParaTexto(lidos[3].Conteudo), "d");
}

TEST_F(Pacote, EmpacotarRecusaNomesQueColidem) {
    struct Caso {
        const char* nome;
        std::vector<std::string> nomes;
    };
    // Names are compared after cleaning and without regard to case, and the manifest's own name
    // counts as taken. That is why the last two rows collide with a single item.
    const Caso casos[] = {
        {"mesmo nome", {"a.txt", "a.txt"}},
        {"so difere na caixa", {"a.txt", "A.TXT"}},
        {"iguais depois de limpos", {"x/a.txt", "y\\a.txt"}},
        {"nome do manifesto", {"manifest.json"}},
        {"nome do manifesto noutra caixa", {"pasta/Manifest.JSON"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TItemPacote> itens;
        for (const auto& n : c.nomes) itens.push_back(Item(n, "x"));
        try {
            pacote.Empacotar(itens, "12345678909", 2025, "agora");
            ADD_FAILURE() << "empacotou";
        } catch (const EPacoteInvalido& e) {
            EXPECT_EQ(e.Codigo, "E-COFRE-001");
            EXPECT_NE(std::string(e.what()).find("teriam o mesmo nome dentro do backup"), std::string::npos);
        }
        EXPECT_TRUE(itens[0].Sha256.empty());  // refused before anything was done
    }
    // The byte 0xFF cannot occur in UTF-8, so this name is refused although it collides with
    // nothing.
    std::vector<TItemPacote> itens = {Item("a\xFF.txt", "x")};
    EXPECT_THROW(pacote.Empacotar(itens, "12345678909", 2025, "agora"), EPacoteInvalido);
}

TEST_F(Pacote, PacotesHostisOuDanificados) {
    const std::string sa = Sha("A"), sb = Sha("B");
    std::string maiuscula = sa;
    for (char& c : maiuscula) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // One changed hex digit is enough. Choosing between 0 and 1 by the digit already there makes
    // sure that the digest really differs.
    std::string trocado = sa;
    trocado[10] = trocado[10] == '0' ? '1' : '0';
    // A null mensagem stands for the Divergente text with "a.txt" filled in. The count itens is
    // what the list holds after the failure: 0 when an entry name or the manifest's shape is
    // refused, but the listed files when a digest, a missing file or a repeated name is at fault.
    // A caller must therefore not take a filled list as a sign of success.
    struct Caso {
        const char* nome;
        TBytes dados;
        const char* mensagem;
        size_t itens;
    };
    const Caso casos[] = {
        {"sem manifesto", MontarZip({{"a.txt", "A"}}),
         "O backup nao tem manifesto. Sem ele nao da para saber o que restaurar nem conferir a integridade.",
         0},
        {"manifesto e um vetor", MontarZip({{"manifest.json", "[]"}}), "O manifesto do backup esta ilegivel.",
         0},
        {"manifesto nao e JSON", MontarZip({{"manifest.json", "{"}}), "O manifesto do backup esta ilegivel.",
         0},
        {"manifesto sem arquivos", MontarZip({{"manifest.json", "{\"versao\":1}"}}),
         "O manifesto do backup nao lista arquivo nenhum.", 0},
        {"arquivos nao e vetor", MontarZip({{"manifest.json", "{\"arquivos\":{}}"}}),
         "O manifesto do backup nao lista arquivo nenhum.", 0},
        {"arquivo listado ausente",
         MontarZip({{"a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", sa}, {"b.txt", sb}})}}),
         "O manifesto lista \"b.txt\", mas o arquivo nao esta no backup.", 2},
        {"resumo alterado", MontarZip({{"a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", trocado}})}}),
         nullptr, 1},
        {"conteudo alterado", MontarZip({{"a.txt", "X"}, {"manifest.json", Manifesto({{"a.txt", sa}})}}),
         nullptr, 1},
        {"caminho para fora", MontarZip({{"../a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", sa}})}}),
         "O backup tem uma entrada com nome invalido: \"../a.txt\".", 0},
        {"caminho absoluto", MontarZip({{"/etc/a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", sa}})}}),
         "O backup tem uma entrada com nome invalido: \"/etc/a.txt\".", 0},
        {"unidade", MontarZip({{"C:a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", sa}})}}),
         "O backup tem uma entrada com nome invalido: \"C:a.txt\".", 0},
        {"caractere de controle",
         Renomear(MontarZip({{"aX.txt", "A"}, {"manifest.json", Manifesto({})}}), "aX.txt", "a\x01.txt"),
         "O backup tem uma entrada com nome invalido: \"a\x01.txt\".", 0},
        {"nomes repetidos na caixa",
         MontarZip({{"a.txt", "A"}, {"A.TXT", "B"}, {"manifest.json", Manifesto({})}}),
         "O backup tem mais de uma entrada chamada \"A.TXT\".", 0},
        {"manifesto repete arquivo",
         MontarZip({{"a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", sa}, {"A.txt", sa}})}}),
         "O manifesto lista \"A.txt\" mais de uma vez.", 2},
        {"manifesto lista a si mesmo", MontarZip({{"manifest.json", Manifesto({{"manifest.json", sa}})}}),
         "O manifesto lista \"manifest.json\", mas o arquivo nao esta no backup.", 1},
        {"item que nao e objeto", MontarZip({{"manifest.json", "{\"arquivos\":[1]}"}}),
         "O manifesto do backup tem um item que nao pode ser lido.", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TItemPacote> itens;
        const TFalha f = Falha([&] { pacote.Desempacotar(c.dados, itens); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        // Rows with a null message are those where content and digest disagree; the rest must
        // match word for word.
        EXPECT_EQ(f.mensagem, c.mensagem ? c.mensagem : Com(Divergente, "a.txt"));
        EXPECT_EQ(itens.size(), c.itens);
    }
}

TEST_F(Pacote, CasosAceitos) {
    const std::string sa = Sha("A");
    std::string maiuscula = sa;
    for (char& c : maiuscula) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Caso {
        const char* nome;
        TBytes dados;
        size_t itens;
    };
    // An empty arquivos array is a valid package, unlike a manifest that lacks the array. Entries
    // that the manifest does not list are left out of the result without an error.
    const Caso casos[] = {
        {"lista vazia", MontarZip({{"manifest.json", Manifesto({})}}), 0},
        {"resumo em maiusculas",
         MontarZip({{"a.txt", "A"}, {"manifest.json", Manifesto({{"a.txt", maiuscula}})}}), 1},
        {"entrada extra nao listada",
         MontarZip({{"a.txt", "A"}, {"extra.txt", "E"}, {"manifest.json", Manifesto({{"a.txt", sa}})}}), 1},
        {"caixa diferente no manifesto",
         MontarZip({{"a.txt", "A"}, {"manifest.json", Manifesto({{"A.TXT", sa}})}}), 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TItemPacote> itens;
        pacote.Desempacotar(c.dados, itens);
        ASSERT_EQ(itens.size(), c.itens);
        if (c.itens) {
            EXPECT_EQ(BytesParaTexto(itens[0].Conteudo), "A");
            // Holds for the upper-case row as well: the digest is compared without regard to case
            // and comes back in lower case.
            EXPECT_EQ(itens[0].Sha256, sa);
        }
    }
}

TEST_F(Pacote, BytesQueNaoSaoZip) {
    const TBytes aleatorios = TCriptoOpenSsl().BytesAleatorios(500);
    // The duplicate is made by patching the finished bytes, since libzip refuses to add a second
    // entry under a name already in the archive.
    const TBytes duplicado = Renomear(
        MontarZip({{"a.txt", "A"}, {"b.txt", "B"}, {"manifest.json", Manifesto({})}}), "b.txt", "a.txt");
    struct Caso {
        const char* nome;
        TBytes dados;
        std::string inicio;
    };
    // Just the start of each message is fixed, because a detail follows the colon. Empty input
    // counts as an archive with no entries, so it fails on the missing manifest and not on
    // opening.
    const Caso casos[] = {
        {"aleatorios", aleatorios, "O conteudo do backup nao pode ser aberto: "},
        {"cabecalho cortado", TBytes{'P', 'K', 3, 4}, "O conteudo do backup nao pode ser aberto: "},
        // Two entries with exactly the same name.
        {"nome repetido", duplicado, "O conteudo do backup nao pode ser aberto: "},
        {"vazio", TBytes{}, "O backup nao tem manifesto."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TItemPacote> itens;
        EXPECT_THROW(pacote.Desempacotar(c.dados, itens), EPacoteInvalido);
        // A second run is needed because Falha catches the EQuenvar base and drops the type, which
        // the line above checks, while EXPECT_THROW does not give the message.
        const TFalha f = Falha([&] { pacote.Desempacotar(c.dados, itens); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem.rfind(c.inicio, 0), 0u) << f.mensagem;
        EXPECT_TRUE(itens.empty());
    }
}

TEST(PacoteLimite, OQueEmpacotaDentroDoLimiteDesempacotaEONaoSeEmpacota) {
    auto cripto = std::make_shared<TCriptoOpenSsl>();
    // Builds a new list for each use, because Empacotar writes digests into the one it receives.
    auto itens = [] {
        // Compressible, so the archive is far smaller than what it unpacks to.
        return std::vector<TItemPacote>{Item("a.DEC", std::string(3000, 'a')), Item("b.REC", "recibo")};
    };
    std::vector<TItemPacote> base = itens();
    const TBytes zip = TPacoteDeclaracao(cripto).Empacotar(base, "12345678909", 2025, "agora");
    uint64_t total = 0;  // files and manifest, uncompressed
    for (const auto& [nome, conteudo] : AbrirZip(zip)) total += conteudo.size();
    // Without this gap the test could not tell a bound on the unpacked size from one on the size
    // of the archive.
    ASSERT_LT(zip.size(), total);

    // Exactly at the bound: packs and unpacks.
    TPacoteDeclaracao justo(cripto, total);
    std::vector<TItemPacote> noLimite = itens(), lidos;
    EXPECT_EQ(justo.Empacotar(noLimite, "12345678909", 2025, "agora").size(), zip.size());
    justo.Desempacotar(zip, lidos);
    EXPECT_EQ(lidos.size(), 2u);

    // One byte less: refused on both sides, so no package is made that cannot
    // be restored.
    struct Caso {
        const char* nome;
        uint64_t limite;
    };
    // The files hold 3000 + 6 = 3006 bytes. A limit of 3000 is passed by the files alone, while
    // total - 1 lets them through and is passed only once the manifest is added.
    const Caso casos[] = {{"so o manifesto passa", total - 1}, {"os arquivos ja passam", 3000}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TPacoteDeclaracao curto(cripto, c.limite);
        std::vector<TItemPacote> acima = itens();
        const TFalha f = Falha([&] { curto.Empacotar(acima, "12345678909", 2025, "agora"); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem, "Os arquivos da declaracao passam do tamanho maximo de um backup.");
        const TFalha g = Falha([&] { curto.Desempacotar(zip, lidos); });
        EXPECT_EQ(g.codigo, "E-COFRE-001");
        EXPECT_EQ(g.mensagem,
                  "O conteudo do backup nao pode ser aberto: o conteudo descompactado passa do tamanho "
                  "maximo de um backup");
        // On the first pass the list still holds the two items read under the exact limit, so this
        // shows that a refused unpack also empties it.
        EXPECT_TRUE(lidos.empty());
    }
}

// A hostile archive is judged by the sizes its entries declare before any of
// them is inflated, and an entry that inflates past what it declares is
// stopped at that point: neither can make the program hold more than the
// bound (here lowered to 1 MiB) nor its declared sizes.
TEST(PacoteLimite, BombaRecusadaPeloTamanhoDeclarado) {
    auto cripto = std::make_shared<TCriptoOpenSsl>();
    const std::string zeros(4 << 20, '\0');  // deflates to a few KiB
    // Carries the true digest of the zeros, so a digest mismatch cannot explain the refusal of
    // either 4 MiB archive.
    const std::string manifesto = Manifesto({{"a.DEC", Sha(zeros)}});
    const char* const PassaDoLimite =
        "O conteudo do backup nao pode ser aberto: o conteudo descompactado passa do tamanho maximo de um "
        "backup";
    const char* const PassaDoDeclarado =
        "O conteudo do backup nao pode ser aberto: uma entrada descompacta mais do que o tamanho que declara";
    struct Caso {
        const char* nome;
        TBytes dados;
        const char* mensagem;
    };
    // With a limit of 1 MiB, the first row declares its real 4 MiB and the second declares 2 MiB
    // for a single byte; both fall to the declared sizes. The third declares 1000 bytes, which
    // passes that check, and is stopped while inflating.
    const Caso casos[] = {
        {"bomba que declara o que tem", MontarZip({{"a.DEC", zeros}, {"manifest.json", manifesto}}),
         PassaDoLimite},
        {"pequena que declara passar do limite",
         DeclararTamanho(MontarZip({{"a.DEC", "A"}, {"manifest.json", manifesto}}), "a.DEC", 2 << 20),
         PassaDoLimite},
        {"bomba que declara pouco",
         DeclararTamanho(MontarZip({{"a.DEC", zeros}, {"manifest.json", manifesto}}), "a.DEC", 1000),
         PassaDoDeclarado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Keeps the archives under 65536 bytes, so a check on the size of the input could not be
        // what refuses them.
        ASSERT_LT(c.dados.size(), 64u << 10);
        std::vector<TItemPacote> itens;
        const TFalha f = Falha([&] { TPacoteDeclaracao(cripto, 1 << 20).Desempacotar(c.dados, itens); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem, c.mensagem);
        EXPECT_TRUE(itens.empty());
    }
}
