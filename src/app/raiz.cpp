#include "app/raiz.hpp"

#include <memory>

#include "cripto/openssl.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "infra/pastas.hpp"
#include "sync/http_curl.hpp"
#include "ui/pasta_pgd.hpp"

namespace quenvar {

TRaizPrograma MontarRaizPrograma() {
    TRaizPrograma raiz;
    raiz.Banco = AbrirBancoDoUsuario();
    // The store writes into the database: it keeps the database open for as
    // long as anything holds the store.
    raiz.Armazem = std::shared_ptr<IArmazemTexto>(
        new TArmazemSqlite(*raiz.Banco), [banco = raiz.Banco](IArmazemTexto* armazem) { delete armazem; });
    MigrarArquivosLegados(*raiz.Banco, PastaDados());
    raiz.FS = std::make_shared<TFileSystemWindows>();
    raiz.Cripto = std::make_shared<TCriptoOpenSsl>();
    raiz.NovoHttp = [] { return std::make_shared<THttpClientCurl>("Quenvar-Desktop"); };
    raiz.PastaPgd = PastaPgdDasConfiguracoes(raiz.Armazem);
    return raiz;
}

}  // namespace quenvar
