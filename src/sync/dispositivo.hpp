#pragma once
// The device identity: stable facts of the machine (machine id, the volume
// holding the program, the host name) hashed into the identifier the platform
// uses to tell the office's machines apart, and the system's version text.
// Nothing is stored; every call reads the facts again.

#include <filesystem>
#include <string>

namespace quenvar {

class ICripto;

// The machine id of /etc/machine-id, else /var/lib/dbus/machine-id, trimmed;
// empty when neither can be read.
std::string LerMachineGuid();
// The first of the files that holds a non-blank text, trimmed; empty when
// none does.
std::string LerMachineId(const std::filesystem::path& principal, const std::filesystem::path& reserva);
// The id of the file system holding the program's executable as eight
// upper-case hexadecimal digits; empty when it cannot be read.
std::string SerialVolumePrograma();
// The same for the file system that holds caminho.
std::string SerialVolume(const std::filesystem::path& caminho);
// The host name, trimmed; empty on failure.
std::string NomeDoComputador();
// "Linux x.y.z" from the kernel release; "Linux" alone when it cannot be read.
std::string VersaoDoSistema();
// The name the update check uses for the system's version text.
inline std::string VersaoDoWindows() {
    return VersaoDoSistema();
}

// The text that is hashed: "quenvar/device/v1|" + machine id + "|" + volume,
// followed by "|" + host name only when both facts are unavailable.
std::string TextoDoDispositivo(const std::string& machineId, const std::string& volume,
                               const std::string& nomeComputador);
// 32 lower-case hexadecimal characters: the start of the SHA-256 of the text
// above, built from this machine's facts.
std::string IdentificadorDoDispositivo(ICripto& cripto);
// The same from given facts.
std::string IdentificadorDoDispositivo(ICripto& cripto, const std::string& machineId,
                                       const std::string& volume, const std::string& nomeComputador);

}  // namespace quenvar
