#include "rfb/leitor.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "rfb/declaracao_xml.hpp"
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

}  // namespace

std::vector<size_t> CandidatosDoCpf(const std::vector<TItemIndice>& indice, const TCpf& cpf) {
    std::vector<size_t> posicoes;
    if (!CpfUtilizavel(cpf)) return posicoes;
    for (size_t i = 0; i < indice.size(); ++i)
        if (indice[i].Cpf.Digitos == cpf.Digitos) posicoes.push_back(i);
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
    return posicoes;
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

TLeitorRfb::TLeitorRfb(std::shared_ptr<IFileSystem> fs, std::string_view raiz) : fs_(std::move(fs)) {
    raizExtra_ = Aparar(raiz);
    if (raizExtra_.empty()) {
        // The settings' folder only adds a place to search: when the store
        // cannot be read, the default places are still searched.
        try {
            TConfigApp config(ArmazemAtual());
            raizExtra_ = config.RaizPGD();
        } catch (const std::exception&) {
            raizExtra_.clear();
        }
    }
}

void TLeitorRfb::GarantirLocalizado() {
    if (localizado_) return;
    TLocalizadorPGD localizador(fs_);
    if (!raizExtra_.empty()) localizador.AdicionarPasta(raizExtra_);
    localizador.Localizar(instalacoes_);
    localizado_ = true;
}

void TLeitorRfb::Recarregar() {
    instalacoes_.clear();
    localizado_ = false;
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
    try {
        const std::string texto = fs_->ReadAllText(inst->ArquivoIndice);
        return TIndiceXmlParser().Interpretar(texto, lista, erro);
    } catch (const std::exception& e) {
        erro = TErroDominio::Criar("E-FS-002", "Nao foi possivel ler o indice de declaracoes.", e.what());
        return false;
    }
}

TLeituraDeclaracao TLeitorRfb::LerCandidato(const TItemIndice& item, const TInstalacaoPGD& inst,
                                            const TCpf& cpf) const {
    TLeituraDeclaracao resultado;
    resultado.NumRecibo = Aparar(item.NumReciboTransmitido);

    // Receipts. A rectified declaration leaves two (the original's and the
    // rectifying one's); the date and number reported come from one same
    // file: the one whose number is the index's, otherwise the latest. A
    // receipt that cannot be read is passed over.
    const std::vector<fs::path> recibos =
        fs_->ListFiles(inst.PastaTransmitidas, MascaraRecibo(cpf.Digitos, inst.Exercicio));
    resultado.TemArquivoRec = !recibos.empty();
    resultado.ReciboConfere = item.TemRecibo() && resultado.TemArquivoRec;
    std::optional<TRecibo> escolhido;
    const TReciboParser leitorRecibo;
    for (const fs::path& arquivo : recibos) {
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
    if (escolhido) {
        if (escolhido->Valido) resultado.DataRecibo = escolhido->DataHora;
        if (!escolhido->Numero.empty()) resultado.NumRecibo = escolhido->Numero;
    }

    // The declaration file.
    const std::vector<fs::path> arquivos =
        fs_->ListFiles(inst.PastaDados / item.NomePasta(), item.MascaraXml());
    if (arquivos.empty()) return resultado;
    const fs::path arquivo = EscolherArquivo(arquivos, item.NumReciboTransmitido);
    try {
        auto declaracao = std::make_unique<TDeclaracao>();
        TErroDominio erro;
        if (!TDeclaracaoXmlParser().Interpretar(fs_->ReadAllText(arquivo), *declaracao, erro)) {
            resultado.Situacao = TSituacaoLeitura::slXmlInvalido;
            return resultado;
        }
        resultado.Situacao = declaracao->Vazia ? TSituacaoLeitura::slVazia : TSituacaoLeitura::slOk;
        resultado.Declaracao = std::move(declaracao);
    } catch (const std::exception&) {
        resultado.Situacao = TSituacaoLeitura::slErroLeitura;
    }
    return resultado;
}

TLeituraDeclaracao TLeitorRfb::LerDeclaracao(int exercicio, const TCpf& cpf) {
    TLeituraDeclaracao resultado;
    // A CPF that is not 11 digits names no taxpayer: nothing is read for it.
    if (!CpfUtilizavel(cpf)) return resultado;
    const TInstalacaoPGD* encontrada = InstalacaoDoExercicio(exercicio);
    if (encontrada == nullptr || !encontrada->TemIndice) return resultado;
    const TInstalacaoPGD inst = *encontrada;

    std::vector<TItemIndice> indice;
    TErroDominio erro;
    if (!LerIndice(exercicio, indice, erro)) return resultado;

    bool primeiro = true;
    for (size_t posicao : CandidatosDoCpf(indice, cpf)) {
        TLeituraDeclaracao lida = LerCandidato(indice[posicao], inst, cpf);
        if (lida.Ok()) return lida;
        if (primeiro) resultado = std::move(lida);
        primeiro = false;
    }
    return resultado;
}

}  // namespace quenvar
