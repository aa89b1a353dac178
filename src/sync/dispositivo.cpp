/*
 * Derives a repeatable identifier for this machine from its machine id and the id of the volume
 * holding the program, with the host name as a substitute when both are blank. The facts are
 * joined into one text, hashed with the given ICripto and cut to a fixed length. Readers report a
 * failure as an empty string, so a missing fact changes the text instead of stopping the process.
 * The system version is read separately and takes no part in the identifier.
 */
#include "sync/dispositivo.hpp"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <limits.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cripto/intf.hpp"
#include "domain/comum.hpp"

namespace quenvar {

namespace {

std::string LerTexto(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return {};
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return Aparar(texto.str());
}

}  // namespace

std::string LerMachineId(const std::filesystem::path& principal, const std::filesystem::path& reserva) {
    // A first file that exists but is blank counts as missing, and the second one is tried.
    for (const auto* arquivo : {&principal, &reserva}) {
        std::string texto = LerTexto(*arquivo);
        if (!texto.empty()) return texto;
    }
    return {};
}

std::string LerMachineGuid() {
    return LerMachineId("/etc/machine-id", "/var/lib/dbus/machine-id");
}

std::string SerialVolume(const std::filesystem::path& caminho) {
    struct statvfs info {};
    if (caminho.empty() || ::statvfs(caminho.c_str(), &info) != 0) return {};
    // The file system id is stable across boots (ext4 and btrfs fold it from
    // the volume's UUID); its low 32 bits play the part of a volume serial.
    const auto serial = static_cast<uint32_t>(info.f_fsid & 0xFFFFFFFFu);
    // Zero is treated as no id at all. Other values are padded, so 0x1A2B becomes "00001A2B",
    // which with the terminator fills the nine bytes.
    if (serial == 0) return {};
    char texto[9];
    std::snprintf(texto, sizeof texto, "%08X", static_cast<unsigned>(serial));
    return texto;
}

std::string SerialVolumePrograma() {
    std::error_code erro;
    const auto executavel = std::filesystem::read_symlink("/proc/self/exe", erro);
    return erro ? std::string() : SerialVolume(executavel);
}

std::string NomeDoComputador() {
    // gethostname need not terminate a name it cuts short. The zeroed array and the size one byte
    // smaller keep a terminator in place.
    char nome[HOST_NAME_MAX + 1] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return {};
    return Aparar(nome);
}

std::string VersaoDoSistema() {
    struct utsname info {};
    if (::uname(&info) != 0) return "Linux";
    unsigned maior = 0, menor = 0, revisao = 0;
    // Two numbers are enough: "6.8.0-45-generic" gives 6.8.0, and "6.8-rc1" stops after two and
    // also gives 6.8.0.
    const int lidos = std::sscanf(info.release, "%u.%u.%u", &maior, &menor, &revisao);
    if (lidos < 2) return "Linux";
    return "Linux " + std::to_string(maior) + "." + std::to_string(menor) + "." + std::to_string(revisao);
}

std::string TextoDoDispositivo(const std::string& machineId, const std::string& volume,
                               const std::string& nomeComputador) {
    // Changing this text in any way changes every machine's identifier. With "abc" and "00001A2B"
    // it is "quenvar/device/v1|abc|00001A2B"; with both blank and the host "pc1" it is
    // "quenvar/device/v1|||pc1".
    std::string texto = "quenvar/device/v1|" + machineId + "|" + volume;
    // The overload that reads the facts itself repeats this test to decide whether to fetch the
    // host name, so the two conditions must stay equal.
    if (Aparar(machineId + volume).empty()) texto += "|" + nomeComputador;
    return texto;
}

std::string IdentificadorDoDispositivo(ICripto& cripto, const std::string& machineId,
                                       const std::string& volume, const std::string& nomeComputador) {
    const std::string texto = TextoDoDispositivo(machineId, volume, nomeComputador);
    const TBytes hash = cripto.Sha256(TBytes(texto.begin(), texto.end()));
    static const char hex[] = "0123456789abcdef";
    std::string identificador;
    for (uint8_t b : hash) {
        // Each byte gives two digits, so the first 16 bytes of the hash are used.
        if (identificador.size() >= 32) break;
        identificador += hex[b >> 4];
        identificador += hex[b & 0xF];
    }
    return identificador;
}

std::string IdentificadorDoDispositivo(ICripto& cripto) {
    const std::string machineId = LerMachineGuid();
    const std::string volume = SerialVolumePrograma();
    // The host name is read only when it is needed.
    const std::string nome = Aparar(machineId + volume).empty() ? NomeDoComputador() : std::string();
    return IdentificadorDoDispositivo(cripto, machineId, volume, nome);
}

}  // namespace quenvar
