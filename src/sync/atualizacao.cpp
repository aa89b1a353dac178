/*
 * Asks the server for a manifest, verifies its signature and then reads it, in that order, so that
 * no field of an unverified answer is looked at. Consultar drives the whole path: it sends the
 * query, has GarantirChaves supply the key set, passes the body through VerificarJws and gives the
 * verified payload to LerManifestoAtualizacao. The result starts in the state Falhou, so an early
 * return needs only an error text. The key set is the one thing kept between checks.
 */
#include "sync/atualizacao.hpp"

#include <nlohmann/json.hpp>

#include "domain/comum.hpp"

namespace quenvar {

namespace {

using json = nlohmann::json;

// A text member: a string as it is, a number as its decimal text, anything
// else as the empty text.
std::string TextoMembro(const json& objeto, const char* membro) {
    // find is used instead of operator[], which on a const object requires the member to exist. A
    // number comes back as nlohmann writes it: 3 gives "3", but 1.10 gives "1.1", since the
    // trailing zero is gone once parsed.
    auto it = objeto.find(membro);
    if (it == objeto.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// Only a real JSON true counts: a missing member, the text "true" and the number 1 all read as
// false.
bool BoolMembro(const json& objeto, const char* membro) {
    auto it = objeto.find(membro);
    return it != objeto.end() && it->is_boolean() && it->get<bool>();
}

bool ComecaComHttps(std::string_view url) {
    return Minusculas(url.substr(0, 8)) == "https://";
}

}  // namespace

// The minimum is checked for validity before it is compared, so a manifest with an empty or
// malformed minimum blocks no version. A version equal to the minimum is still served, because
// only a result below zero counts.
bool TManifestoAtualizacao::NaoAtendeMais(std::string_view versao) const {
    return VersaoValida(MinimaSuportada) && CompararVersoes(versao, MinimaSuportada) < 0;
}

bool LerManifestoAtualizacao(std::string_view payload, const std::string& arquitetura,
                             TManifestoAtualizacao& manifesto, TErroDominio& erro) {
    // The output is emptied first and filled only at the end from the local m, so a failure on the
    // way leaves an empty manifest and never a half-read one.
    manifesto = {};
    erro.Limpar();
    // The texts are the check's own technical reasons, shown after its prefix.
    const auto falha = [&erro](std::string motivo) {
        erro = TErroDominio::Criar("manifesto_invalido", std::move(motivo));
        return false;
    };
    // The last argument turns parse exceptions off: malformed text yields a discarded value, which
    // has to be tested before the value is used.
    const json raiz = json::parse(payload.begin(), payload.end(), nullptr, false);
    if (raiz.is_discarded()) return falha("payload do manifesto nao e JSON");
    if (!raiz.is_object()) return falha("payload do manifesto nao e objeto");
    TManifestoAtualizacao m;
    m.Versao = TextoMembro(raiz, "versao");
    if (!VersaoValida(m.Versao)) return falha("versao invalida no manifesto");
    m.Canal = TextoMembro(raiz, "canal");
    m.MinimaSuportada = TextoMembro(raiz, "minima_suportada");
    m.PublicadoEm = TextoMembro(raiz, "publicado_em");
    m.Notas = TextoMembro(raiz, "notas");
    m.NotasUrl = TextoMembro(raiz, "notas_url");
    m.Obrigatoria = BoolMembro(raiz, "obrigatoria");
    m.SomenteAviso = BoolMembro(raiz, "somente_aviso");
    // A notice-only manifest needs no installer: the block is skipped, even when files are listed,
    // and Arquivo keeps its empty defaults. Any other manifest must have an entry for this
    // architecture.
    if (!m.SomenteAviso) {
        auto arquivos = raiz.find("arquivos");
        if (arquivos == raiz.end() || !arquivos->is_object()) return falha("manifesto sem arquivos");
        auto entrada = arquivos->find(arquitetura);
        if (entrada == arquivos->end() || !entrada->is_object())
            return falha("manifesto sem arquivo para " + arquitetura);
        m.Arquivo.Url = TextoMembro(*entrada, "url");
        m.Arquivo.Sha256 = Minusculas(TextoMembro(*entrada, "sha256"));
        m.Arquivo.Assinatura = TextoMembro(*entrada, "assinatura");
        auto bytes = entrada->find("bytes");
        // Optional: a missing size, the text "1024" or the fraction 1024.0 leaves Bytes at 0
        // without refusing the manifest.
        if (bytes != entrada->end() && bytes->is_number_integer()) m.Arquivo.Bytes = bytes->get<int64_t>();
        if (!ComecaComHttps(m.Arquivo.Url) || m.Arquivo.Sha256.size() != 64)
            return falha("arquivo do manifesto sem https ou sem sha256");
    }
    manifesto = std::move(m);
    return true;
}

TServicoAtualizacao::TServicoAtualizacao(std::shared_ptr<IHttpClient> http, std::shared_ptr<ICripto> cripto,
                                         std::string_view servidor, std::string versaoAtual,
                                         std::string arquitetura)
    : http_(std::move(http)),
      cripto_(std::move(cripto)),
      servidor_(Aparar(servidor)),
      versaoAtual_(std::move(versaoAtual)),
      arquitetura_(std::move(arquitetura)) {
    while (!servidor_.empty() && servidor_.back() == '/') servidor_.pop_back();
}

bool TServicoAtualizacao::GarantirChaves() {
    // A failed fetch leaves the set empty, so the next check tries again.
    if (!chaves_.empty()) return true;
    const TRespostaHttp r = http_->Executar("GET", Url("v1/.well-known/jwks.json"), {},
                                            CriarCabecalhos({{"Accept", "application/json"}}));
    if (r.Sucesso()) chaves_ = LerJwks(r.Texto());
    return !chaves_.empty();
}

TResultadoConsulta TServicoAtualizacao::Consultar(std::string_view canal, std::string_view so, double agora) {
    TResultadoConsulta r;
    std::string c = Aparar(canal);
    if (c.empty()) c = "estavel";
    std::string relativo =
        "v1/atualizacoes/?versao=" + versaoAtual_ + "&arch=" + arquitetura_ + "&canal=" + c;
    if (!so.empty()) relativo += "&so=" + std::string(so);
    const TRespostaHttp resposta =
        http_->Executar("GET", Url(relativo), {},
                        CriarCabecalhos({{"Accept", "application/jose, application/json;q=0.9, */*;q=0.8"}}));
    // 204 is settled before the general success test, as it has no manifest to verify. The keys
    // are not fetched for it and Manifesto stays empty.
    if (resposta.Status == 204) {
        r.Estado = TResultadoConsulta::NadaNovo;
        return r;
    }
    if (!resposta.Sucesso()) {
        r.Erro = "consulta devolveu " + std::to_string(resposta.Status);
        return r;
    }
    // Without keys nothing can be verified, so nothing is accepted.
    if (!GarantirChaves()) {
        r.Erro = "JWKS indisponivel";
        return r;
    }
    TChavesJwk chavesUpd;
    // rfind with position 0 is a prefix test: "upd-1" is taken and "x-upd-1" is not. The filter
    // works on a copy, so Chaves() still returns the whole set, while a signature by one of the
    // other keys cannot vouch for an update.
    for (const auto& k : chaves_)
        if (k.Kid.rfind("upd-", 0) == 0) chavesUpd.push_back(k);
    if (chavesUpd.empty()) {
        r.Erro = "JWKS sem chave upd-";
        return r;
    }
    const TResultadoJws jws = VerificarJws(Aparar(resposta.Texto()), chavesUpd, *cripto_, agora);
    if (!jws.Valido) {
        r.Erro = "manifesto nao verifica: " + jws.Erro;
        return r;
    }
    TErroDominio erro;
    if (!LerManifestoAtualizacao(jws.Corpo, arquitetura_, r.Manifesto, erro)) {
        r.Erro = erro.Mensagem;
        return r;
    }
    // A validly signed manifest of another channel is not an answer to this
    // check: a preview must never reach an office that asked for stable
    // versions. A manifest that names no channel is taken as the one asked for.
    const std::string canalManifesto = Minusculas(Aparar(r.Manifesto.Canal));
    // Both sides are compared in lower case, so "Estavel" matches "estavel". On a mismatch the
    // manifest already read is cleared, leaving the caller no version or file to act on.
    if (!canalManifesto.empty() && canalManifesto != Minusculas(c)) {
        r.Erro = "manifesto de outro canal: " + canalManifesto;
        r.Manifesto = {};
        return r;
    }
    // The manifest stays in the result in both states, so NaoAtendeMais can be asked even when
    // nothing newer is offered.
    r.Estado = VersaoMaisNova(r.Manifesto.Versao, versaoAtual_) ? TResultadoConsulta::VersaoNova
                                                                : TResultadoConsulta::NadaNovo;
    return r;
}

}  // namespace quenvar
