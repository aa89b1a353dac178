#include "cofre/backup_declaracao.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cofre/pacote.hpp"
#include "rfb/indice_xml.hpp"
#include "rfb/localizador.hpp"
#include "rfb/recibo.hpp"

namespace quenvar {

std::vector<std::filesystem::path> ArquivosDaDeclaracao(const std::shared_ptr<IFileSystem>& fs, int exercicio,
                                                        std::string& recibo, const TCpf& cpf,
                                                        std::string_view raiz) {
    recibo.clear();
    std::vector<std::filesystem::path> arquivos;
    const std::string cpfDigitos = SomenteDigitos(cpf.Digitos);
    if (!fs || cpfDigitos.size() != 11) return arquivos;

    TLocalizadorPGD localizador(fs);
    localizador.AdicionarPasta(raiz);
    std::vector<TInstalacaoPGD> instalacoes;
    localizador.Localizar(instalacoes);
    const TInstalacaoPGD* instalacao = nullptr;
    for (const auto& i : instalacoes)
        if (i.Exercicio == exercicio) {
            instalacao = &i;
            break;
        }
    if (instalacao == nullptr || !instalacao->TemIndice) return arquivos;

    std::vector<TItemIndice> itens;
    try {
        const std::string texto = fs->ReadAllText(instalacao->ArquivoIndice);
        TErroDominio erro;
        if (!TIndiceXmlParser().Interpretar(texto, itens, erro)) return arquivos;
    } catch (const std::exception&) {
        return arquivos;
    }
    const TItemIndice* item = nullptr;
    for (const auto& i : itens)
        if (SomenteDigitos(i.Cpf.Digitos) == cpfDigitos) {
            item = &i;
            break;
        }
    if (item == nullptr) return arquivos;

    recibo = item->NumReciboTransmitido;
    for (auto& a : fs->ListFiles(instalacao->PastaDados / item->NomePasta(), "*")) arquivos.push_back(a);
    for (auto& a : fs->ListFiles(instalacao->PastaTransmitidas, MascaraRecibo(cpfDigitos, exercicio)))
        arquivos.push_back(a);
    return arquivos;
}

std::string ReciboDoIndice(std::string_view numero) {
    std::string recibo = Aparar(numero);
    if (recibo == "0000000000") recibo.clear();
    return recibo;
}

std::string NomeArquivoBackup(const TCpf& cpf, int exercicio) {
    return "Quenvar-" + SomenteDigitos(cpf.Digitos) + "-" + std::to_string(exercicio) + ".qnvb";
}

std::string MomentoBackup(double dataHora) {
    int ano, mes, dia, hora, minuto, segundo;
    DecodificarDataHora(dataHora, ano, mes, dia, hora, minuto, segundo);
    char texto[48];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
    return texto;
}

TCabecalhoQnvb CabecalhoDoBackup(const TCpf& cpf, int exercicio, const std::string& recibo, double agora) {
    TCabecalhoQnvb cabecalho;
    cabecalho.Cpf = SomenteDigitos(cpf.Digitos);
    cabecalho.Exercicio = exercicio;
    cabecalho.Recibo = recibo;
    cabecalho.CriadoEm = MomentoBackup(agora);
    cabecalho.App = "Quenvar";
    return cabecalho;
}

TBytes MontarBackupCifrado(const std::shared_ptr<ICripto>& cripto, const IFileSystem& fs,
                           const TBytes& chaveMestra, const TCpf& cpf, int exercicio,
                           const std::string& recibo, const std::vector<std::filesystem::path>& arquivos,
                           double agora) {
    std::vector<TItemPacote> itens;
    itens.reserve(arquivos.size());
    for (const auto& caminho : arquivos) {
        TItemPacote item;
        item.Nome = caminho.filename().string();
        item.Origem = caminho.string();
        item.Conteudo = fs.ReadAllBytes(caminho);
        itens.push_back(std::move(item));
    }
    TPacoteDeclaracao pacote(cripto);
    TBytes conteudo = pacote.Empacotar(itens, SomenteDigitos(cpf.Digitos), exercicio, MomentoBackup(agora));
    TApagarAoSair apagarConteudo(conteudo);
    return TCofreArquivo(cripto).Cifrar(chaveMestra, CabecalhoDoBackup(cpf, exercicio, recibo, agora),
                                        conteudo);
}

void GravarArquivoSubstituindo(const std::filesystem::path& destino, const TBytes& bytes) {
    // A new name that no other writer uses; O_EXCL and O_NOFOLLOW refuse
    // anything already lying there, links included.
    static std::atomic<unsigned> contador{0};
    const std::filesystem::path temporario = destino.string() + "." +
                                             std::to_string(static_cast<long>(getpid())) + "-" +
                                             std::to_string(++contador) + ".tmp";
    auto falha = [&](const std::string& motivo) {
        std::error_code ec;
        std::filesystem::remove(temporario, ec);
        throw EArquivo("Nao foi possivel gravar o arquivo " + destino.string() + ": " + motivo);
    };
    const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::string motivo = std::strerror(errno);
        throw EArquivo("Nao foi possivel gravar o arquivo " + destino.string() + ": " + motivo);
    }
    size_t escrito = 0;
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + escrito, bytes.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string motivo = std::strerror(errno);
            ::close(fd);
            falha(motivo);
        }
        escrito += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const std::string motivo = std::strerror(errno);
        ::close(fd);
        falha(motivo);
    }
    if (::close(fd) != 0) falha(std::strerror(errno));
    std::error_code ec;
    std::filesystem::rename(temporario, destino, ec);
    if (ec) falha(ec.message());
}

std::filesystem::path GravarBackup(const std::filesystem::path& pasta, const TCpf& cpf, int exercicio,
                                   const TBytes& dados) {
    const std::filesystem::path destino = pasta / NomeArquivoBackup(cpf, exercicio);
    GravarArquivoSubstituindo(destino, dados);
    return destino;
}

std::vector<std::filesystem::path> RestaurarBackup(const std::shared_ptr<ICripto>& cripto,
                                                   const TBytes& chaveMestra, const TBytes& dados,
                                                   const std::filesystem::path& pasta) {
    TCabecalhoQnvb cabecalho;
    TBytes conteudo = TCofreArquivo(cripto).Decifrar(chaveMestra, dados, cabecalho);
    TApagarAoSair apagarConteudo(conteudo);
    std::vector<TItemPacote> itens;
    TPacoteDeclaracao(cripto).Desempacotar(conteudo, itens);
    std::vector<std::filesystem::path> gravados;
    gravados.reserve(itens.size());
    for (const auto& item : itens) {
        const std::filesystem::path destino = pasta / SanitizarNomeEntrada(item.Nome);
        GravarArquivoSubstituindo(destino, item.Conteudo);
        gravados.push_back(destino);
    }
    return gravados;
}

}  // namespace quenvar
