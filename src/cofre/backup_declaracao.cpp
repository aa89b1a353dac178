/*
 * Carries one declaration from its files on disk to an encrypted backup and back again. For a
 * backup, the path list and receipt number from the index go to a step that reads, packs and
 * encrypts in memory, and the resulting bytes are then written out under a name built from the CPF
 * and exercise. A restore decrypts and unpacks first and touches the target folder only
 * afterwards. The functions share no state, so the caller hands paths, receipt, key and moment
 * from one to the next.
 */
#include "cofre/backup_declaracao.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "cofre/pacote.hpp"
#include "infra/escrita_atomica.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

std::vector<std::filesystem::path> ArquivosDaDeclaracao(const std::shared_ptr<IFileSystem>& fs, int exercicio,
                                                        std::string& recibo, const TCpf& cpf,
                                                        std::string_view raiz) {
    // Cleared before any return, so a caller reusing the string never keeps the receipt of an
    // earlier lookup.
    recibo.clear();
    std::vector<std::filesystem::path> arquivos;
    if (!fs) return arquivos;
    // The reader's own choice of index entry: the backup holds the folder
    // and the receipt number of the declaration the windows show.
    TLeitorRfb leitor(fs, raiz);
    const TLocalDeclaracao local = leitor.LocalizarDeclaracao(exercicio, cpf);
    if (!local.TemEntrada) return arquivos;
    // Copied as the index holds it; the ten-zero value is turned into an empty text only by
    // ReciboDoIndice.
    recibo = local.Entrada.NumReciboTransmitido;
    arquivos = fs->ListFiles(local.Pasta, "*");
    arquivos.insert(arquivos.end(), local.Recibos.begin(), local.Recibos.end());
    return arquivos;
}

std::string ReciboDoIndice(std::string_view numero) {
    std::string recibo = Aparar(numero);
    // Compared after trimming, so padded zeros match too: " 0000000000 " gives an empty text,
    // while "0000000012" stays as it is.
    if (recibo == "0000000000") recibo.clear();
    return recibo;
}

std::string NomeArquivoBackup(const TCpf& cpf, int exercicio) {
    return "Quenvar-" + SomenteDigitos(cpf.Digitos) + "-" + std::to_string(exercicio) + ".qnvb";
}

// The whole part is the day and the fraction the time: 45292.5 gives "2024-01-01T12:00:00".
std::string MomentoBackup(double dataHora) {
    int ano, mes, dia, hora, minuto, segundo;
    DecodificarDataHora(dataHora, ano, mes, dia, hora, minuto, segundo);
    char texto[48];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
    return texto;
}

// V and Sha256Conteudo stay unset because Cifrar fills them in. App is set here, so Cifrar does
// not put its own default there. The receipt is stored exactly as given.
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
        // A failed read leaves through the exception before anything is encrypted, so no backup
        // lacks a listed file.
        item.Conteudo = fs.ReadAllBytes(caminho);
        itens.push_back(std::move(item));
    }
    TPacoteDeclaracao pacote(cripto);
    TBytes conteudo = pacote.Empacotar(itens, SomenteDigitos(cpf.Digitos), exercicio, MomentoBackup(agora));
    // The packed content is plaintext; the guard wipes it on return and also when Cifrar throws.
    TApagarAoSair apagarConteudo(conteudo);
    return TCofreArquivo(cripto).Cifrar(chaveMestra, CabecalhoDoBackup(cpf, exercicio, recibo, agora),
                                        conteudo);
}

void GravarArquivoSubstituindo(const std::filesystem::path& destino, const TBytes& bytes) {
    try {
        // The view carries an explicit length, so zero bytes inside the binary content do not cut
        // it short.
        GravarArquivoAtomico(destino,
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const EEscritaArquivo& e) {
        throw EArquivo(e.what());
    }
}

std::filesystem::path GravarBackup(const std::filesystem::path& pasta, const TCpf& cpf, int exercicio,
                                   const TBytes& dados) {
    // The name depends only on CPF and exercise, so a second backup of the same pair in this
    // folder replaces the first.
    const std::filesystem::path destino = pasta / NomeArquivoBackup(cpf, exercicio);
    GravarArquivoSubstituindo(destino, dados);
    return destino;
}

std::vector<std::filesystem::path> RestaurarBackup(const std::shared_ptr<ICripto>& cripto,
                                                   const TBytes& chaveMestra, const TBytes& dados,
                                                   const std::filesystem::path& pasta,
                                                   const std::function<bool(int)>& permitirSubstituir,
                                                   std::vector<std::filesystem::path>* guardados) {
    TCabecalhoQnvb cabecalho;
    TBytes conteudo = TCofreArquivo(cripto).Decifrar(chaveMestra, dados, cabecalho);
    TApagarAoSair apagarConteudo(conteudo);
    std::vector<TItemPacote> itens;
    TPacoteDeclaracao(cripto).Desempacotar(conteudo, itens);

    // A restore into this folder cut short by a crash is undone first, so
    // that the count below and the new restore see the folder as it was.
    const auto anteriores = LimparEscritasInterrompidas(pasta);
    // Handed over at once, so the caller learns of these paths even if the user refuses below or a
    // write fails.
    if (guardados) guardados->insert(guardados->end(), anteriores.begin(), anteriores.end());
    std::vector<std::filesystem::path> destinos;
    destinos.reserve(itens.size());
    int existentes = 0;
    for (const auto& item : itens) {
        // destinos keeps the order of itens; the write loop below pairs them by index.
        destinos.push_back(pasta / SanitizarNomeEntrada(item.Nome));
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as an
        // entry that would be replaced.
        if (std::filesystem::exists(std::filesystem::symlink_status(destinos.back(), ec))) ++existentes;
    }
    // Without a callback, existing entries are replaced unasked; with none existing, the callback
    // is not called.
    if (existentes > 0 && permitirSubstituir && !permitirSubstituir(existentes)) return {};

    try {
        // Every file is complete beside its target before any target changes.
        std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
        escritas.reserve(itens.size());
        for (size_t i = 0; i < itens.size(); ++i) {
            escritas.push_back(std::make_unique<TEscritaAtomica>(destinos[i]));
            const TBytes& b = itens[i].Conteudo;
            escritas.back()->Escrever(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
            escritas.back()->Preparar();
        }
        // Reached only when every file is prepared: if the third of three fails to write, no
        // target has changed yet. Declared after escritas, troca is destroyed before the writes it
        // works on.
        TTrocaEmGrupo troca;
        troca.Trocar(escritas);
        troca.Confirmar();
    } catch (const EEscritaArquivo& e) {
        throw EArquivo(e.what());
    }
    return destinos;
}

}  // namespace quenvar
