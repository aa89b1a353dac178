#pragma once
// The program's root for the window tests: the store the test chose, the
// local file system, the real cryptography and a platform that answers
// nothing unless told; no database unless the test opens one.

#include <memory>

#include "apoio/http_falso.hpp"
#include "cripto/openssl.hpp"
#include "infra/fs.hpp"
#include "ui/pasta_pgd.hpp"
#include "ui/raiz.hpp"

namespace quenvar::teste {

inline TRaizPrograma RaizDeTeste(std::shared_ptr<IArmazemTexto> armazem,
                                 std::shared_ptr<IHttpClient> http = std::make_shared<THttpFalso>(),
                                 std::shared_ptr<IFileSystem> fs = std::make_shared<TFileSystemWindows>(),
                                 std::shared_ptr<ICripto> cripto = std::make_shared<TCriptoOpenSsl>()) {
    TRaizPrograma raiz;
    raiz.Armazem = armazem;
    raiz.FS = std::move(fs);
    raiz.Cripto = std::move(cripto);
    raiz.NovoHttp = [http = std::move(http)] { return http; };
    raiz.PastaPgd = PastaPgdDasConfiguracoes(std::move(armazem));
    return raiz;
}

}  // namespace quenvar::teste
