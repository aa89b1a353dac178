#include "rfb/leitor.hpp"

#include <cerrno>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "rfb/declaracao_xml.hpp"
#include "rfb/documento_xml.hpp"
#include "rfb/recibo.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

// A CPF that can name a taxpayer's folder: exactly 11 digits. An empty one
// would make the data folder itself the taxpayer's folder.
bool CpfUtilizavel(const TCpf& cpf) {
    return cpf.Digitos.size() == 11 && SomenteDigitos(cpf.Digitos) == cpf.Digitos;
}

// Item a is tried before item b.
bool CandidatoAntes(const TItemIndice& a, const TItemIndice& b) {
    const bool reciboA = a.TemRecibo(), reciboB = b.TemRecibo();
    if (reciboA != reciboB) return reciboA;
    const bool dataA = a.DataCriacao.Informada, dataB = b.DataCriacao.Informada;
    if (dataA != dataB) return dataA;
    if (!dataA) return false;
    return a.DataCriacao.Valor > b.DataCriacao.Valor;
}

bool TerminaCom(std::string_view texto, std::string_view fim) {
    return texto.size() >= fim.size() &&
           Maiusculas(texto.substr(texto.size() - fim.size())) == Maiusculas(fim);
}

// ASCII letters in upper case, every other byte unchanged: the folding under
// which file masks match.
std::string MaiusculasAscii(std::string_view texto) {
    std::string r(texto);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// The part of a mask before its first wildcard: every name it matches begins
// with it.
std::string_view PrefixoFixo(std::string_view mascara) {
    return mascara.substr(0, std::min(mascara.size(), mascara.find_first_of("*?")));
}

// Without the blanks (and the NULs a file cut by a crash may end in) at both
// ends, and without a UTF-8 byte-order mark.
std::string_view ApararXml(std::string_view texto) {
    if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
    while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
    while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= ' ') texto.remove_suffix(1);
    return texto;
}

bool EhBranco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name of the document's root element: the first tag that is not a
// declaration, processing instruction, comment or DOCTYPE. Empty when the
// text ends before one.
std::string_view NomeDaRaiz(std::string_view texto) {
    for (size_t p = texto.find('<'); p != std::string_view::npos; p = texto.find('<', p + 1)) {
        if (p + 1 < texto.size() && (texto[p + 1] == '?' || texto[p + 1] == '!')) continue;
        size_t fim = p + 1;
        while (fim < texto.size() && !EhBranco(texto[fim]) && texto[fim] != '/' && texto[fim] != '>') ++fim;
        return texto.substr(p + 1, fim - p - 1);
    }
    return {};
}

// The text ends with the root's closing tag ("</classe>", blanks allowed
// before the ">").
bool FechaARaiz(std::string_view texto, std::string_view raiz) {
    if (raiz.empty() || texto.empty() || texto.back() != '>') return false;
    const size_t abre = texto.rfind("</");
    if (abre == std::string_view::npos) return false;
    std::string_view nome = texto.substr(abre + 2, texto.size() - abre - 3);
    while (!nome.empty() && EhBranco(nome.back())) nome.remove_suffix(1);
    return nome == raiz;
}

// The reason for a system call's failure (an errno value; 0 for a refusal of
// our own, such as an entry that is not a regular file).
TMotivoLeitura MotivoDoCodigo(int codigo) {
    if (codigo == EACCES || codigo == EPERM) return TMotivoLeitura::mlSemPermissao;
    // A lock held by another program (EWOULDBLOCK is EAGAIN here).
    if (codigo == EBUSY || codigo == ETXTBSY || codigo == EAGAIN) return TMotivoLeitura::mlEmUso;
    return TMotivoLeitura::mlFalhaLeitura;
}

// The exercise's index is there but could not be read (E-FS-002) or
// interpreted: the taxpayer's year is not one without a declaration, and
// says so with the index's failure.
void MarcarIndiceIlegivel(TLeituraDeclaracao& resultado, const TErroDominio& erro) {
    resultado.Situacao =
        erro.Codigo == "E-FS-002" ? TSituacaoLeitura::slErroLeitura : TSituacaoLeitura::slXmlInvalido;
    resultado.Motivo = TMotivoLeitura::mlIndiceIlegivel;
    resultado.Detalhe = erro.Detalhe.empty() ? erro.Mensagem : erro.Mensagem + " " + erro.Detalhe;
}

}  // namespace

std::string TextoMotivoLeitura(TMotivoLeitura motivo) {
    switch (motivo) {
        case TMotivoLeitura::mlNenhum:
            return {};
        case TMotivoLeitura::mlEmUso:
            return "Arquivo em uso pelo PGD";
        case TMotivoLeitura::mlSemPermissao:
            return "Sem permissao para ler o arquivo";
        case TMotivoLeitura::mlFalhaLeitura:
            return "Erro ao ler o arquivo";
        case TMotivoLeitura::mlIncompleto:
            return "Arquivo incompleto";
        case TMotivoLeitura::mlNaoXml:
            return "Arquivo nao e XML";
        case TMotivoLeitura::mlXmlInvalido:
            return "Arquivo ilegivel";
        case TMotivoLeitura::mlForaDaFaixa:
            return "Valores fora da faixa";
        case TMotivoLeitura::mlIndiceIlegivel:
            return "Indice de declaracoes ilegivel";
    }
    return {};
}

static void AcrescentarUmaVez(std::vector<std::string>& lista, const std::string& texto) {
    if (std::find(lista.begin(), lista.end(), texto) == lista.end()) lista.push_back(texto);
}

void TAnosIlegiveis::Acrescentar(int exercicio, const std::string& motivo, const std::string& conselho) {
    Exercicios.push_back(exercicio);
    AcrescentarUmaVez(Motivos, motivo);
    AcrescentarUmaVez(Conselhos, conselho);
}

std::string TAnosIlegiveis::ListaDeExercicios() const {
    std::string texto;
    for (size_t i = 0; i < Exercicios.size(); ++i) {
        if (i > 0) texto += i + 1 == Exercicios.size() ? " e " : ", ";
        texto += std::to_string(Exercicios[i]);
    }
    return texto;
}

TMotivoLeitura MotivoDaFalha(const std::exception& falha) {
    if (const auto* arquivo = dynamic_cast<const EArquivo*>(&falha))
        return MotivoDoCodigo(arquivo->CodigoSistema());
    return TMotivoLeitura::mlFalhaLeitura;
}

TMotivoLeitura MotivoDoXmlRecusado(std::string_view bytes, const TErroDominio& erro) {
    // Well-formed XML with another root: a file, but not a declaration.
    if (erro.Codigo == "E-XML-002") return TMotivoLeitura::mlXmlInvalido;
    // Looked at as text when its encoding allows; a file cut inside a
    // character is looked at as its bytes.
    std::string utf8;
    std::string detalhe;
    const bool decodificado = DecodificarXml(bytes, utf8, detalhe);
    if (!decodificado && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF"))
        // UTF-16 that does not decode: cut inside a character, or damaged.
        return bytes.size() % 2 != 0 ? TMotivoLeitura::mlIncompleto : TMotivoLeitura::mlXmlInvalido;
    std::string_view texto = decodificado ? std::string_view(utf8) : bytes;
    texto = ApararXml(texto);
    if (texto.empty()) return TMotivoLeitura::mlIncompleto;
    if (texto.front() != '<') return TMotivoLeitura::mlNaoXml;
    const std::string_view raiz = NomeDaRaiz(texto);
    if (raiz.empty() || !FechaARaiz(texto, raiz)) return TMotivoLeitura::mlIncompleto;
    return TMotivoLeitura::mlXmlInvalido;
}

std::vector<size_t> CandidatosDoCpf(const std::vector<TItemIndice>& indice, const TCpf& cpf) {
    std::vector<size_t> posicoes;
    if (!CpfUtilizavel(cpf)) return posicoes;
    for (size_t i = 0; i < indice.size(); ++i)
        if (indice[i].Cpf.Digitos == cpf.Digitos) posicoes.push_back(i);
    OrdenarCandidatos(indice, posicoes);
    return posicoes;
}

void OrdenarCandidatos(const std::vector<TItemIndice>& indice, std::vector<size_t>& posicoes) {
    // Insertion sort that moves an item back only while it comes strictly
    // first, so ties keep index order.
    for (size_t i = 1; i < posicoes.size(); ++i) {
        const size_t atual = posicoes[i];
        size_t j = i;
        while (j > 0 && CandidatoAntes(indice[atual], indice[posicoes[j - 1]])) {
            posicoes[j] = posicoes[j - 1];
            --j;
        }
        posicoes[j] = atual;
    }
}

std::vector<size_t> UmaEntradaPorContribuinte(const std::vector<TItemIndice>& indice) {
    std::vector<std::vector<size_t>> grupos;
    std::unordered_map<std::string, size_t> grupoDoCpf;
    for (size_t i = 0; i < indice.size(); ++i) {
        const std::string& digitos = indice[i].Cpf.Digitos;
        if (!digitos.empty()) {
            const auto [it, novo] = grupoDoCpf.emplace(digitos, grupos.size());
            if (!novo) {
                grupos[it->second].push_back(i);
                continue;
            }
        }
        grupos.push_back({i});
    }
    std::vector<size_t> escolhidas;
    escolhidas.reserve(grupos.size());
    for (std::vector<size_t>& posicoes : grupos) {
        // A CPF the reader cannot look up keeps its first entry.
        if (posicoes.size() > 1 && CpfUtilizavel(indice[posicoes.front()].Cpf))
            OrdenarCandidatos(indice, posicoes);
        escolhidas.push_back(posicoes.front());
    }
    return escolhidas;
}

fs::path EscolherArquivo(const std::vector<fs::path>& arquivos, std::string_view numRecibo) {
    if (arquivos.empty()) return {};
    const std::string numero = Aparar(numRecibo);
    if (!numero.empty()) {
        const std::string fim = "-" + numero + ".xml";
        for (const fs::path& arquivo : arquivos)
            if (TerminaCom(arquivo.filename().string(), fim)) return arquivo;
    }
    return arquivos.front();
}

TLeitorRfb::TLeitorRfb(std::shared_ptr<IFileSystem> fs, std::string_view raiz)
    : fs_(std::move(fs)), raizExtra_(Aparar(raiz)) {}

void TLeitorRfb::GarantirLocalizado() {
    if (localizado_) return;
    TLocalizadorPGD localizador(fs_);
    if (!raizExtra_.empty()) localizador.AdicionarPasta(raizExtra_);
    localizador.Localizar(instalacoes_);
    localizado_ = true;
}

void TLeitorRfb::IniciarCarga() {
    ++cargas_;
}

void TLeitorRfb::EncerrarCarga() {
    if (cargas_ == 0 || --cargas_ > 0) return;
    indices_.clear();
    pastas_.clear();
    entradas_.clear();
}

void TLeitorRfb::DefinirRaiz(std::string_view raiz) {
    raizExtra_ = Aparar(raiz);
    // The search with the new root happens at the next use: a reload that
    // follows would otherwise search every place twice.
    Esquecer();
}

void TLeitorRfb::Esquecer() {
    indices_.clear();
    pastas_.clear();
    entradas_.clear();
    instalacoes_.clear();
    localizado_ = false;
}

void TLeitorRfb::Recarregar() {
    Esquecer();
    GarantirLocalizado();
}

std::vector<int> TLeitorRfb::Exercicios() {
    GarantirLocalizado();
    std::vector<int> anos;
    for (const TInstalacaoPGD& inst : instalacoes_) anos.push_back(inst.Exercicio);
    return anos;
}

const TInstalacaoPGD* TLeitorRfb::InstalacaoDoExercicio(int exercicio) {
    GarantirLocalizado();
    for (const TInstalacaoPGD& inst : instalacoes_)
        if (inst.Exercicio == exercicio) return &inst;
    return nullptr;
}

bool TLeitorRfb::LerIndice(int exercicio, std::vector<TItemIndice>& lista, TErroDominio& erro) {
    erro.Limpar();
    const TInstalacaoPGD* inst = InstalacaoDoExercicio(exercicio);
    if (inst == nullptr) {
        erro = TErroDominio::Criar(
            "E-FS-001", "O exercicio " + std::to_string(exercicio) + " nao esta instalado nesta maquina.");
        return false;
    }
    if (!inst->TemIndice) {
        erro = TErroDominio::Criar(
            "E-FS-001",
            "O exercicio " + std::to_string(exercicio) + " esta instalado, mas sem base de declaracoes.",
            inst->ArquivoIndice.string());
        return false;
    }
    if (cargas_ == 0) return LerIndiceDoArquivo(*inst, lista, erro);
    const TIndiceDaCarga& indice = IndiceDaCarga(*inst);
    erro = indice.Erro;
    if (!indice.Lido) return false;
    lista.insert(lista.end(), indice.Itens.begin(), indice.Itens.end());
    return true;
}

bool TLeitorRfb::LerIndiceDoArquivo(const TInstalacaoPGD& inst, std::vector<TItemIndice>& lista,
                                    TErroDominio& erro) {
    try {
        const std::string texto = fs_->ReadAllText(inst.ArquivoIndice);
        return TIndiceXmlParser().Interpretar(texto, lista, erro);
    } catch (const std::exception& e) {
        erro = TErroDominio::Criar("E-FS-002", "Nao foi possivel ler o indice de declaracoes.", e.what());
        return false;
    }
}

const TLeitorRfb::TIndiceDaCarga& TLeitorRfb::IndiceDaCarga(const TInstalacaoPGD& inst) {
    const auto [it, novo] = indices_.try_emplace(inst.Exercicio);
    TIndiceDaCarga& indice = it->second;
    if (!novo) return indice;
    try {
        indice.Lido = LerIndiceDoArquivo(inst, indice.Itens, indice.Erro);
        if (!indice.Lido) indice.Itens.clear();
        for (size_t i = 0; i < indice.Itens.size(); ++i) {
            const std::string& digitos = indice.Itens[i].Cpf.Digitos;
            if (!digitos.empty()) indice.PorCpf[digitos].push_back(i);
        }
    } catch (...) {
        indices_.erase(it);
        throw;
    }
    return indice;
}

std::vector<fs::path> TLeitorRfb::ListarArquivos(const fs::path& pasta, std::string_view mascara) {
    if (cargas_ == 0) return fs_->ListFiles(pasta, mascara);
    auto it = pastas_.find(pasta.native());
    if (it == pastas_.end()) {
        TPastaDaCarga nova;
        nova.Arquivos = fs_->ListFiles(pasta, "*");
        nova.Nomes.reserve(nova.Arquivos.size());
        nova.PorNome.reserve(nova.Arquivos.size());
        for (size_t i = 0; i < nova.Arquivos.size(); ++i) {
            nova.Nomes.push_back(nova.Arquivos[i].filename().string());
            nova.PorNome.emplace_back(MaiusculasAscii(nova.Nomes.back()), i);
        }
        std::sort(nova.PorNome.begin(), nova.PorNome.end());
        it = pastas_.emplace(pasta.native(), std::move(nova)).first;
    }
    // Only the names that begin with the mask's fixed part can match it; they
    // are given back in the listing's order.
    const TPastaDaCarga& lista = it->second;
    const std::string prefixo = MaiusculasAscii(PrefixoFixo(mascara));
    auto nome = std::lower_bound(lista.PorNome.begin(), lista.PorNome.end(), prefixo,
                                 [](const auto& par, const std::string& valor) { return par.first < valor; });
    std::vector<size_t> posicoes;
    for (; nome != lista.PorNome.end() && nome->first.compare(0, prefixo.size(), prefixo) == 0; ++nome)
        if (CasarMascara(lista.Nomes[nome->second], mascara)) posicoes.push_back(nome->second);
    std::sort(posicoes.begin(), posicoes.end());
    std::vector<fs::path> arquivos;
    arquivos.reserve(posicoes.size());
    for (size_t p : posicoes) arquivos.push_back(lista.Arquivos[p]);
    return arquivos;
}

std::vector<fs::path> TLeitorRfb::ListarEntradas(const fs::path& pasta, std::string_view mascara) {
    if (cargas_ == 0) return fs_->ListEntries(pasta, mascara);
    auto it = entradas_.find(pasta.native());
    if (it == entradas_.end()) it = entradas_.emplace(pasta.native(), fs_->ListEntries(pasta, "*")).first;
    std::vector<fs::path> entradas;
    for (const fs::path& entrada : it->second)
        if (CasarMascara(entrada.filename().string(), mascara)) entradas.push_back(entrada);
    return entradas;
}

TLeituraDeclaracao TLeitorRfb::LerCandidato(const TItemIndice& item, const TInstalacaoPGD& inst,
                                            const TCpf& cpf, bool lerDataRecibo) {
    TLeituraDeclaracao resultado;
    resultado.NumRecibo = Aparar(item.NumReciboTransmitido);
    TLocalDeclaracao& local = resultado.Local;
    local.Instalacao = inst;
    local.TemEntrada = true;
    local.Entrada = item;
    local.Pasta = inst.PastaDados / item.NomePasta();

    // Receipts. A rectified declaration leaves two (the original's and the
    // rectifying one's); the date and number reported come from one same
    // file: the one whose number is the index's, otherwise the latest. A
    // receipt that cannot be read is passed over.
    local.Recibos = ListarArquivos(inst.PastaTransmitidas, MascaraRecibo(cpf.Digitos, inst.Exercicio));
    const std::vector<fs::path>& recibos = local.Recibos;
    resultado.TemArquivoRec = !recibos.empty();
    resultado.ReciboConfere = item.TemRecibo() && resultado.TemArquivoRec;
    std::optional<TRecibo> escolhido;
    const TReciboParser leitorRecibo;
    const std::vector<fs::path> nenhum;
    for (const fs::path& arquivo : lerDataRecibo ? recibos : nenhum) {
        try {
            TRecibo recibo;
            TErroDominio erro;
            if (!leitorRecibo.InterpretarBytes(fs_->ReadAllBytes(arquivo), recibo, erro)) continue;
            if (item.TemRecibo() && recibo.Numero == resultado.NumRecibo) {
                escolhido = recibo;
                break;
            }
            if (recibo.Valido && (!escolhido || recibo.DataHora.Valor > escolhido->DataHora.Valor))
                escolhido = recibo;
        } catch (const std::exception&) {
            continue;
        }
    }
    // The number stays the index's: the backup header and the windows must
    // agree on it whatever the receipt file holds.
    if (escolhido && escolhido->Valido) resultado.DataRecibo = escolhido->DataHora;

    // The declaration file. A transmitted declaration's file is named by its
    // receipt: it is opened at once, and the taxpayer's folder is listed only
    // when no file bears that name (a draft, or a name written otherwise).
    std::string texto;
    bool lido = false;
    if (item.TemRecibo() && resultado.NumRecibo.find_first_of("/\\") == std::string::npos) {
        local.Arquivo = local.Pasta / (item.Cpf.Digitos + "-" + resultado.NumRecibo + ".xml");
        try {
            texto = fs_->ReadAllText(local.Arquivo);
            lido = true;
        } catch (const std::exception&) {
            // Only a name that nothing has sends the reader to the listing.
            // Anything else there (a file or a folder the user may not read,
            // a folder or a FIFO at that name, a link that leads nowhere) is
            // read again below, so that its failure counts and the year is
            // never told to be imported.
            if (fs_->OpenError(local.Arquivo) == kNomeAusente) local.Arquivo.clear();
        }
    }
    if (local.Arquivo.empty()) {
        std::vector<fs::path> arquivos = ListarArquivos(local.Pasta, item.MascaraXml());
        if (arquivos.empty()) {
            // A folder the user may not list lists as empty: its files may be
            // there, so it is a failure to read, not a year without a file.
            const int codigo = fs_->OpenError(local.Pasta);
            if (codigo > 0) {
                resultado.Situacao = TSituacaoLeitura::slErroLeitura;
                resultado.Motivo = MotivoDoCodigo(codigo);
                resultado.Detalhe = "Nao foi possivel listar a pasta " + local.Pasta.string() + ": " +
                                    MotivoDoSistema(codigo);
                return resultado;
            }
            // No file has a declaration's name. Anything else that does (a
            // folder, a FIFO, a link that leads nowhere) is a declaration that
            // cannot be read: it is read below so that its failure counts.
            // Only a folder without the file pays for this second listing,
            // which a load keeps even for a folder that is not there.
            arquivos = ListarEntradas(local.Pasta, item.MascaraXml());
            if (arquivos.empty()) return resultado;
        }
        local.Arquivo = EscolherArquivo(arquivos, item.NumReciboTransmitido);
    }
    try {
        if (!lido) texto = fs_->ReadAllText(local.Arquivo);
        auto declaracao = std::make_unique<TDeclaracao>();
        TErroDominio erro;
        if (!TDeclaracaoXmlParser().Interpretar(texto, *declaracao, erro)) {
            resultado.Situacao = TSituacaoLeitura::slXmlInvalido;
            resultado.Motivo = MotivoDoXmlRecusado(texto, erro);
            resultado.Detalhe = erro.Detalhe.empty() ? erro.Mensagem : erro.Mensagem + " " + erro.Detalhe;
            return resultado;
        }
        resultado.Situacao = declaracao->Vazia ? TSituacaoLeitura::slVazia : TSituacaoLeitura::slOk;
        resultado.Declaracao = std::move(declaracao);
    } catch (const std::exception& e) {
        resultado.Situacao = TSituacaoLeitura::slErroLeitura;
        resultado.Motivo = MotivoDaFalha(e);
        resultado.Detalhe = e.what();
    }
    return resultado;
}

TLeituraDeclaracao TLeitorRfb::LerDeclaracao(int exercicio, const TCpf& cpf, bool lerDataRecibo) {
    TLeituraDeclaracao resultado;
    // A CPF that is not 11 digits names no taxpayer: nothing is read for it.
    if (!CpfUtilizavel(cpf)) return resultado;
    const TInstalacaoPGD* encontrada = InstalacaoDoExercicio(exercicio);
    if (encontrada == nullptr) return resultado;
    resultado.Local.Instalacao = *encontrada;
    if (!encontrada->TemIndice) return resultado;
    const TInstalacaoPGD inst = *encontrada;

    // Within a load the index read once serves, with its entries by CPF.
    std::vector<TItemIndice> lido;
    const std::vector<TItemIndice>* indice = &lido;
    std::vector<size_t> candidatos;
    if (cargas_ > 0) {
        if (!CpfUtilizavel(cpf)) return resultado;
        const TIndiceDaCarga& daCarga = IndiceDaCarga(inst);
        if (!daCarga.Lido) {
            MarcarIndiceIlegivel(resultado, daCarga.Erro);
            return resultado;
        }
        indice = &daCarga.Itens;
        const auto doCpf = daCarga.PorCpf.find(cpf.Digitos);
        if (doCpf != daCarga.PorCpf.end()) candidatos = doCpf->second;
        OrdenarCandidatos(*indice, candidatos);
    } else {
        TErroDominio erro;
        if (!LerIndice(exercicio, lido, erro)) {
            MarcarIndiceIlegivel(resultado, erro);
            return resultado;
        }
        candidatos = CandidatosDoCpf(lido, cpf);
    }

    // Without a candidate the result keeps the installation only.
    bool primeiro = true;
    for (size_t posicao : candidatos) {
        TLeituraDeclaracao lida = LerCandidato((*indice)[posicao], inst, cpf, lerDataRecibo);
        if (lida.Ok()) return lida;
        if (primeiro) resultado = std::move(lida);
        primeiro = false;
    }
    return resultado;
}

TLocalDeclaracao TLeitorRfb::LocalizarDeclaracao(int exercicio, const TCpf& cpf) {
    return LerDeclaracao(exercicio, cpf, false).Local;
}

fs::path TLeitorRfb::ArquivoIndice(int exercicio) {
    const TInstalacaoPGD* inst = InstalacaoDoExercicio(exercicio);
    return inst ? inst->ArquivoIndice : fs::path();
}

}  // namespace quenvar
