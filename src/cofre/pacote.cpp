#include "cofre/pacote.hpp"

#include <zip.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

namespace quenvar {

namespace {

const char* const NomeManifesto = "manifest.json";
const char* const PrefixoAbertura = "O conteudo do backup nao pode ser aberto: ";

std::string Citado(const char* modelo, const std::string& nome) {
    std::string texto = modelo;
    const size_t marca = texto.find("%s");
    return texto.replace(marca, 2, nome);
}

// Letter case is ignored when names are compared, as on the file systems the
// restored files land on.
std::string ChaveDeNome(std::string_view nome) {
    return Minusculas(nome);
}

std::string MensagemZip(zip_error_t* erro) {
    return zip_error_strerror(erro);
}

// A libzip archive handle closed without writing when the scope ends.
struct TDescartarZip {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TDescartarZip>;

struct TLiberarFonte {
    void operator()(zip_source_t* fonte) const { zip_source_free(fonte); }
};
using TFonte = std::unique_ptr<zip_source_t, TLiberarFonte>;

[[noreturn]] void FalhaZip(const std::string& mensagem) {
    throw ECripto("E-COFRE-001", mensagem);
}

// The whole archive written into fonte after zip_close.
TBytes BytesDaFonte(zip_source_t* fonte) {
    zip_stat_t estado;
    zip_stat_init(&estado);
    if (zip_source_stat(fonte, &estado) < 0 || !(estado.valid & ZIP_STAT_SIZE)) {
        FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_source_error(fonte)));
    }
    TBytes bytes(estado.size);
    if (zip_source_open(fonte) < 0) {
        FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_source_error(fonte)));
    }
    const zip_int64_t lidos = bytes.empty() ? 0 : zip_source_read(fonte, bytes.data(), bytes.size());
    zip_source_close(fonte);
    if (lidos < 0 || static_cast<zip_uint64_t>(lidos) != bytes.size()) {
        FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_source_error(fonte)));
    }
    return bytes;
}

// One entry's bytes, inflated in pieces and refused as soon as they pass the
// size the archive declares for it: the declared sizes were already checked
// against the package's bound, so a hostile archive costs at most that bound
// in memory and is stopped as early as its first excess piece. The declared
// size is never used to allocate.
TBytes LerEntrada(zip_t* zip, zip_uint64_t indice, uint64_t declarado) {
    zip_file_t* arquivo = zip_fopen_index(zip, indice, 0);
    if (!arquivo) throw std::runtime_error(MensagemZip(zip_get_error(zip)));
    TBytes bytes;
    uint8_t pedaco[65536];
    for (;;) {
        const zip_int64_t lidos = zip_fread(arquivo, pedaco, sizeof pedaco);
        if (lidos < 0) {
            const std::string mensagem = MensagemZip(zip_file_get_error(arquivo));
            zip_fclose(arquivo);
            throw std::runtime_error(mensagem);
        }
        if (lidos == 0) break;
        if (static_cast<uint64_t>(lidos) > declarado - bytes.size()) {
            zip_fclose(arquivo);
            throw std::runtime_error("uma entrada descompacta mais do que o tamanho que declara");
        }
        bytes.insert(bytes.end(), pedaco, pedaco + lidos);
    }
    zip_fclose(arquivo);
    return bytes;
}

// The size each entry declares, in archive order; refused when the entries
// together declare more than limite, before any of them is inflated.
std::vector<uint64_t> TamanhosDeclarados(zip_t* zip, zip_int64_t quantidade, uint64_t limite) {
    std::vector<uint64_t> tamanhos;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < quantidade; ++i) {
        zip_stat_t estado;
        zip_stat_init(&estado);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &estado) < 0)
            throw std::runtime_error(MensagemZip(zip_get_error(zip)));
        if (!(estado.valid & ZIP_STAT_SIZE) || estado.size > limite - total)
            throw std::runtime_error("o conteudo descompactado passa do tamanho maximo de um backup");
        total += estado.size;
        tamanhos.push_back(estado.size);
    }
    return tamanhos;
}

// Every entry of the archive by name. Entries whose stored name is not a safe
// single file name, or that repeat a name, did not come from our packer and
// are refused.
std::map<std::string, TBytes> Coletar(const TBytes& dados, uint64_t limite) {
    zip_error_t erro;
    zip_error_init(&erro);
    TFonte fonte(zip_source_buffer_create(dados.empty() ? nullptr : dados.data(), dados.size(), 0, &erro));
    if (!fonte) {
        const std::string mensagem = MensagemZip(&erro);
        zip_error_fini(&erro);
        throw std::runtime_error(mensagem);
    }
    TZip zip(zip_open_from_source(fonte.get(), ZIP_RDONLY | ZIP_CHECKCONS, &erro));
    if (!zip) {
        const std::string mensagem = MensagemZip(&erro);
        zip_error_fini(&erro);
        throw std::runtime_error(mensagem);
    }
    fonte.release();  // the archive owns it now
    zip_error_fini(&erro);

    std::map<std::string, TBytes> entradas;
    const zip_int64_t quantidade = zip_get_num_entries(zip.get(), 0);
    const std::vector<uint64_t> declarados = TamanhosDeclarados(zip.get(), quantidade, limite);
    for (zip_int64_t i = 0; i < quantidade; ++i) {
        // The stored bytes as they are, without code-page conversion, so the
        // check sees exactly the name the archive holds.
        const char* nomeZip = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!nomeZip) throw std::runtime_error(MensagemZip(zip_get_error(zip.get())));
        const std::string nome = nomeZip;
        if (SanitizarNomeEntrada(nome) != nome) {
            throw EPacoteInvalido(Citado("O backup tem uma entrada com nome invalido: \"%s\".", nome));
        }
        if (entradas.count(ChaveDeNome(nome))) {
            throw EPacoteInvalido(Citado("O backup tem mais de uma entrada chamada \"%s\".", nome));
        }
        entradas[ChaveDeNome(nome)] =
            LerEntrada(zip.get(), static_cast<zip_uint64_t>(i), declarados[static_cast<size_t>(i)]);
    }
    return entradas;
}

[[noreturn]] void FalhaTamanho() {
    throw EPacoteInvalido("Os arquivos da declaracao passam do tamanho maximo de um backup.");
}

std::string TextoOuVazio(const nlohmann::json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string SanitizarNomeEntrada(std::string_view nome) {
    std::string s;
    for (const char c : nome) {
        const auto b = static_cast<unsigned char>(c);
        s += b < 0x20 || b == 0x7F ? '_' : c == '/' ? '\\' : c;
    }
    for (size_t pos = s.find(".."); pos != std::string::npos; pos = s.find("..", pos + 1))
        s.replace(pos, 2, "_");
    const size_t separador = s.find_last_of("\\/:");
    if (separador != std::string::npos) s.erase(0, separador + 1);
    if (s.empty() || s == ".") s = "_";
    return s;
}

TPacoteDeclaracao::TPacoteDeclaracao(std::shared_ptr<ICripto> cripto, uint64_t limiteDescompactado)
    : Cripto(std::move(cripto)), LimiteDescompactado(limiteDescompactado) {}

TBytes TPacoteDeclaracao::Empacotar(std::vector<TItemPacote>& itens, const std::string& cpf, int exercicio,
                                    const std::string& geradoEm) {
    // Names are checked first: a package whose entries collide could not be
    // restored, so it is never made.
    std::map<std::string, std::string> usados = {{ChaveDeNome(NomeManifesto), NomeManifesto}};
    for (const TItemPacote& item : itens) {
        const std::string entrada = SanitizarNomeEntrada(item.Nome);
        const auto [it, novo] = usados.emplace(ChaveDeNome(entrada), item.Nome);
        if (!novo) {
            throw EPacoteInvalido("Os arquivos \"" + it->second + "\" e \"" + item.Nome +
                                  "\" teriam o mesmo nome dentro do backup.");
        }
    }
    // Unpacking refuses a package whose files and manifest pass the bound, so
    // such a package is never made: it could not be restored.
    uint64_t total = 0;
    for (const TItemPacote& item : itens) total += item.Conteudo.size();
    if (total > LimiteDescompactado) FalhaTamanho();
    for (TItemPacote& item : itens) item.Sha256 = BytesParaHex(Cripto->Sha256(item.Conteudo));

    nlohmann::ordered_json manifesto;
    manifesto["versao"] = 1;
    manifesto["cpf"] = cpf;
    manifesto["exercicio"] = exercicio;
    manifesto["gerado_em"] = geradoEm;
    manifesto["arquivos"] = nlohmann::ordered_json::array();
    for (const TItemPacote& item : itens) {
        manifesto["arquivos"].push_back({{"nome", item.Nome},
                                         {"origem", item.Origem},
                                         {"tamanho", item.Conteudo.size()},
                                         {"sha256", item.Sha256}});
    }
    std::string textoManifesto;
    try {
        textoManifesto = manifesto.dump(2);
    } catch (const nlohmann::json::exception&) {
        throw EPacoteInvalido("O backup tem um nome ou texto que nao e UTF-8 valido.");
    }
    if (textoManifesto.size() > LimiteDescompactado - total) FalhaTamanho();

    zip_error_t erro;
    zip_error_init(&erro);
    TFonte fonte(zip_source_buffer_create(nullptr, 0, 0, &erro));
    TZip zip(fonte ? zip_open_from_source(fonte.get(), ZIP_TRUNCATE, &erro) : nullptr);
    if (!zip) {
        const std::string mensagem = MensagemZip(&erro);
        zip_error_fini(&erro);
        FalhaZip("O pacote do backup nao pode ser montado: " + mensagem);
    }
    zip_error_fini(&erro);
    zip_source_keep(fonte.get());  // it must outlive the archive, which writes into it on closing

    auto adicionar = [&zip](const std::string& nome, const void* dados, size_t tamanho) {
        zip_source_t* entrada = zip_source_buffer(zip.get(), tamanho ? dados : nullptr, tamanho, 0);
        if (!entrada)
            FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_get_error(zip.get())));
        if (zip_file_add(zip.get(), nome.c_str(), entrada, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(entrada);
            FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_get_error(zip.get())));
        }
    };
    for (const TItemPacote& item : itens) {
        adicionar(SanitizarNomeEntrada(item.Nome), item.Conteudo.data(), item.Conteudo.size());
    }
    adicionar(NomeManifesto, textoManifesto.data(), textoManifesto.size());
    if (zip_close(zip.get()) < 0) {
        FalhaZip("O pacote do backup nao pode ser montado: " + MensagemZip(zip_get_error(zip.get())));
    }
    zip.release();  // closed and freed by zip_close
    return BytesDaFonte(fonte.get());
}

void TPacoteDeclaracao::Desempacotar(const TBytes& dados, std::vector<TItemPacote>& itens) {
    itens.clear();
    std::map<std::string, TBytes> entradas;
    try {
        entradas = Coletar(dados, LimiteDescompactado);
    } catch (const EPacoteInvalido&) {
        throw;
    } catch (const std::exception& e) {
        throw EPacoteInvalido(PrefixoAbertura + std::string(e.what()));
    }

    const auto manifesto = entradas.find(ChaveDeNome(NomeManifesto));
    if (manifesto == entradas.end()) {
        throw EPacoteInvalido(
            "O backup nao tem manifesto. Sem ele nao da para saber o que restaurar nem conferir a "
            "integridade.");
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(BytesParaTexto(manifesto->second));
    } catch (const nlohmann::json::exception&) {
        throw EPacoteInvalido("O manifesto do backup esta ilegivel.");
    }
    if (!json.is_object()) throw EPacoteInvalido("O manifesto do backup esta ilegivel.");
    const auto arquivos = json.find("arquivos");
    if (arquivos == json.end() || !arquivos->is_array()) {
        throw EPacoteInvalido("O manifesto do backup nao lista arquivo nenhum.");
    }

    std::map<std::string, std::string> listados;
    for (const auto& elemento : *arquivos) {
        if (!elemento.is_object())
            throw EPacoteInvalido("O manifesto do backup tem um item que nao pode ser lido.");
        TItemPacote& item = itens.emplace_back();
        item.Nome = TextoOuVazio(elemento, "nome");
        item.Origem = TextoOuVazio(elemento, "origem");
        item.Sha256 = Minusculas(TextoOuVazio(elemento, "sha256"));
        // Looked up under the same sanitised name that packing stored.
        const std::string chave = ChaveDeNome(SanitizarNomeEntrada(item.Nome));
        if (!listados.emplace(chave, item.Nome).second) {
            throw EPacoteInvalido(Citado("O manifesto lista \"%s\" mais de uma vez.", item.Nome));
        }
        const auto entrada = chave == ChaveDeNome(NomeManifesto) ? entradas.end() : entradas.find(chave);
        if (entrada == entradas.end()) {
            throw EPacoteInvalido(
                Citado("O manifesto lista \"%s\", mas o arquivo nao esta no backup.", item.Nome));
        }
        item.Conteudo = entrada->second;
        if (BytesParaHex(Cripto->Sha256(item.Conteudo)) != item.Sha256) {
            throw EPacoteInvalido(
                Citado("O arquivo \"%s\" nao confere com o manifesto. A restauracao foi interrompida "
                       "\xE2\x80\x94 restaurar "
                       "uma declaracao pela metade e pior do que nao restaurar.",
                       item.Nome));
        }
    }
}

}  // namespace quenvar
