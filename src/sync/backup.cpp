/*
 * Joins the keychain, the file collector, the encrypted backup format and the platform client into
 * one service. A backup goes from ArquivosDoAno and AbrirChave to Montar, whose bytes then go to
 * Gravar or Enviar; a restore goes from LerBackup and AbrirChave to Restaurar. The service holds
 * no opened key between calls: the caller carries it from one step to the next.
 */
#include "sync/backup.hpp"

#include <utility>

#include "cofre/backup_declaracao.hpp"
#include "infra/config.hpp"
#include "sync/cliente.hpp"

namespace quenvar {

// The keychain is built from the members, not from the parameters, which have been moved from by
// then. This relies on chaveiro_ being declared after armazem_ and cripto_, since members are
// initialised in declaration order.
TServicoBackup::TServicoBackup(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IArmazemTexto> armazem,
                               std::shared_ptr<ICripto> cripto,
                               std::function<std::shared_ptr<IHttpClient>()> novoHttp, std::string versao)
    : fs_(std::move(fs)),
      armazem_(std::move(armazem)),
      cripto_(std::move(cripto)),
      novoHttp_(std::move(novoHttp)),
      versao_(std::move(versao)),
      chaveiro_(armazem_, cripto_, "chaveiro.json") {}

TArquivosBackup TServicoBackup::ArquivosDoAno(const TCpf& cpf, int exercicio, std::string_view raiz) const {
    TArquivosBackup r;
    // The search gets r.Recibo empty, and what it leaves there goes through ReciboDoIndice, so the
    // two lines cannot be swapped.
    r.Arquivos = ArquivosDaDeclaracao(fs_, exercicio, r.Recibo, cpf, raiz);
    r.Recibo = ReciboDoIndice(r.Recibo);
    return r;
}

// The flag alone picks the way in; a refused password is not tried as a recovery code.
TBytes TServicoBackup::AbrirChave(const std::string& segredo, bool comSenha) {
    return comSenha ? chaveiro_.AbrirComSenha(segredo) : chaveiro_.AbrirComCodigo(segredo);
}

TBytes TServicoBackup::Montar(const TBytes& chave, const TCpf& cpf, int exercicio,
                              const TArquivosBackup& arquivos, double agora) const {
    return MontarBackupCifrado(cripto_, *fs_, chave, cpf, exercicio, arquivos.Recibo, arquivos.Arquivos, agora);
}

std::filesystem::path TServicoBackup::Gravar(const std::filesystem::path& pasta, const TCpf& cpf, int exercicio,
                                             const TBytes& dados) const {
    return GravarBackup(pasta, cpf, exercicio, dados);
}

bool TServicoBackup::PodeEnviar(TErroDominio& erro) {
    erro.Limpar();
    if (TConfigApp(armazem_).PlataformaConfigurada()) return true;
    erro = TErroDominio::Criar("plataforma_ausente",
                               "O envio para a nuvem precisa do endereco do servidor e da chave de acesso do "
                               "escritorio. Preencha-os em Configuracoes.");
    return false;
}

// The hash covers dados exactly as uploaded, that is, the encrypted bytes. Only EErroApi becomes a
// false result; any other exception passes through. enviado is assigned only when the upload
// succeeds.
bool TServicoBackup::Enviar(const TCpf& cpf, int exercicio, const TBytes& dados, TBackupEnviado& enviado,
                            TErroDominio& erro) {
    if (!PodeEnviar(erro)) return false;
    TConfigApp config(armazem_);
    TClienteApi cliente(novoHttp_(), config.Servidor(), config.ChaveApi(), versao_);
    TServicoCofre servico(cliente);
    try {
        enviado = servico.EnviarBackup(SomenteDigitos(cpf.Digitos), exercicio,
                                       BytesParaHex(cripto_->Sha256(dados)), dados);
        return true;
    } catch (const EErroApi& e) {
        erro = TErroDominio::Criar(e.Codigo, e.what());
        return false;
    }
}

TBytes TServicoBackup::LerBackup(const std::filesystem::path& caminho, TCabecalhoQnvb& cabecalho) const {
    TCofreArquivo arquivo(cripto_);
    TBytes bytes = arquivo.LerArquivo(caminho);
    // The header comes from the same bytes that are returned, so what the caller shows and what it
    // later restores are one reading of the file.
    cabecalho = arquivo.LerCabecalho(bytes);
    return bytes;
}

std::vector<std::filesystem::path> TServicoBackup::Restaurar(
    const TBytes& chave, const TBytes& dados, const std::filesystem::path& pasta,
    const std::function<bool(int)>& permitirSubstituir, std::vector<std::filesystem::path>* guardados) const {
    return RestaurarBackup(cripto_, chave, dados, pasta, permitirSubstituir, guardados);
}

}  // namespace quenvar
