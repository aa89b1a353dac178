#pragma once
// Read-only access to the declaration program's folders. Everything the
// readers, the report service and the windows read from those folders goes
// through IFileSystem, so tests can hand in fakes and nothing here ever writes.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// A file that cannot be opened or read whole (missing, not a regular file,
// permission denied, shorter than its size). Readers that must not fail catch
// it; the message names the path and the cause.
class EArquivo : public EQuenvar {
  public:
    explicit EArquivo(const std::string& mensagem, int codigoSistema = 0)
        : EQuenvar("E-FS-002", mensagem), codigoSistema_(codigoSistema) {}
    // The system's reason (an errno value) when a system call failed; 0 when
    // the file was refused for a reason of our own (not a regular file, too
    // large, shorter than its size).
    int CodigoSistema() const { return codigoSistema_; }

  private:
    int codigoSistema_ = 0;
};

// The system's reason for a failed file operation (an errno value), in
// Portuguese without accents: it reaches the user's boxes, where the C
// library's English text ("Permission denied") would not be understood.
std::string MotivoDoSistema(int codigo);

// What IFileSystem::OpenError gives for a name that nothing has.
inline constexpr int kNomeAusente = -1;

// Existence, size and last-write time of one directory entry.
struct TFileInfo {
    bool Exists = false;
    int64_t Size = 0;
    // Local time, days since 1899-12-30, at the two-second resolution of a DOS
    // date-time (years 1980 to 2107); 0 when absent or out of that range.
    double Modified = 0;
};

class IFileSystem {
  public:
    virtual ~IFileSystem() = default;

    // A regular file (symbolic links followed); folders, FIFOs and devices are not files.
    virtual bool FileExists(const std::filesystem::path& caminho) const = 0;
    virtual bool DirectoryExists(const std::filesystem::path& caminho) const = 0;
    // Full paths of the regular files of one folder whose names match the mask
    // (see CasarMascara), sorted by name without regard to ASCII case. No
    // subfolders are entered; a missing folder gives an empty list.
    virtual std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& pasta,
                                                         std::string_view mascara) const = 0;
    // Full paths of every entry of one folder whose name matches the mask,
    // whatever it is (a file, a folder, a FIFO, a link, even one that leads
    // nowhere or that the user may not follow), sorted like ListFiles. Links
    // are not followed and no entry is looked at beyond the listing. A
    // missing folder, or one that cannot be listed, gives an empty list.
    virtual std::vector<std::filesystem::path> ListEntries(const std::filesystem::path& pasta,
                                                           std::string_view mascara) const = 0;
    // Full paths of the subfolders of one folder, sorted like ListFiles;
    // hidden folders (names beginning with a dot) are left out.
    virtual std::vector<std::filesystem::path> ListDirectories(const std::filesystem::path& pasta) const = 0;
    virtual TFileInfo GetFileInfo(const std::filesystem::path& caminho) const = 0;
    // Tells a name that nothing has from an entry that cannot be read, so that
    // a file the user may not read is never taken for a missing one.
    // kNomeAusente when a look at the name that does not follow a symbolic link
    // at its end fails with ENOENT or ENOTDIR (a link that leads nowhere is an
    // entry); otherwise the system's reason (an errno value) why the entry
    // cannot be opened for reading, a folder as for listing it, or 0 when it
    // opens. Nothing is read, and the open of a FIFO does not wait.
    virtual int OpenError(const std::filesystem::path& caminho) const = 0;
    // The file opened for reading; throws EArquivo when it cannot be opened.
    virtual std::unique_ptr<std::istream> OpenRead(const std::filesystem::path& caminho) const = 0;
    // The whole file; throws EArquivo when it cannot be opened or read whole.
    virtual std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& caminho) const = 0;
    // The whole file as a text of the same bytes: no code-page conversion, no
    // removal of a byte-order mark, no change of line ends.
    virtual std::string ReadAllText(const std::filesystem::path& caminho) const = 0;
};

// IFileSystem over the local file system. The folders come from a Windows
// program, so names match and sort without regard to ASCII case. Only regular
// files are opened, and only they are listed as files (ListEntries names the
// rest without opening them): a FIFO or a device never blocks a read.
class TFileSystemWindows : public IFileSystem {
  public:
    bool FileExists(const std::filesystem::path& caminho) const override;
    bool DirectoryExists(const std::filesystem::path& caminho) const override;
    std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& pasta,
                                                 std::string_view mascara) const override;
    std::vector<std::filesystem::path> ListEntries(const std::filesystem::path& pasta,
                                                   std::string_view mascara) const override;
    std::vector<std::filesystem::path> ListDirectories(const std::filesystem::path& pasta) const override;
    TFileInfo GetFileInfo(const std::filesystem::path& caminho) const override;
    int OpenError(const std::filesystem::path& caminho) const override;
    std::unique_ptr<std::istream> OpenRead(const std::filesystem::path& caminho) const override;
    std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& caminho) const override;
    std::string ReadAllText(const std::filesystem::path& caminho) const override;
};

// Wildcard match of a file name (never a path) against a mask: "*" matches any
// run of bytes, "?" exactly one byte; ASCII letters compare without regard to
// case, every other byte exactly. There is no escape character; the empty mask
// matches no name.
bool CasarMascara(std::string_view nome, std::string_view mascara);

// Order of listings: names compared without regard to ASCII case, then as
// bytes so that the order is total.
bool NomeAntes(std::string_view a, std::string_view b);

}  // namespace quenvar
