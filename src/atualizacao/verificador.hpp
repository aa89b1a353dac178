#pragma once
// The installer-signature check that the download runs as its last step.

#include <string>

namespace quenvar {

// Tells whether a file carries a trusted code signature naming the expected
// publisher. A false result always comes with a reason in motivo.
class IVerificadorAssinatura {
  public:
    virtual ~IVerificadorAssinatura() = default;
    virtual bool Verificar(const std::string& arquivo, const std::string& editoraEsperada,
                           std::string& motivo) = 0;
};

}  // namespace quenvar
