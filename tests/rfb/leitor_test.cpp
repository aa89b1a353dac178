#include "rfb/leitor.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gerador/gerador.hpp"
#include "rfb/ambiente_pgd.hpp"
#include "rfb/recibo.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::CriarPastaPgd;
using teste::Escrever;
using teste::TAmbientePgd;
using teste::TFileSystemRegistrado;

const std::string kCpfA = "12345678909";
const std::string kCpfB = "11144477735";

// Declaration files small enough to read in a test: the name tells which file
// was read.
std::string ComDados(const std::string& nome) {
    return "<classe><bens tipoItens=\"a.bens.Bem\" totalItens=\"1\"/><resumo><identificadorDeclaracao "
           "nome=\"" +
           nome + "\"/></resumo></classe>";
}
std::string SemDados(const std::string& nome) {
    return "<classe><resumo><identificadorDeclaracao nome=\"" + nome + "\"/></resumo></classe>";
}

struct TEntrada {
    std::string cpf;
    std::string recibo;
    std::string criacao;
};

std::string TextoIndice(const std::vector<TEntrada>& entradas) {
    std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<classe>\n";
    for (const auto& e : entradas)
        texto += "  <item cpf=\"" + e.cpf + "\" numReciboTransmitido=\"" + e.recibo + "\" dataCriacao=\"" +
                 e.criacao + "\"/>\n";
    return texto + "</classe>\n";
}

// A receipt whose RC record holds the number and the date-time ddmmyyyyhhnnss.
std::string Recibo(std::string numero, const std::string& data) {
    numero.resize(11, ' ');
    return "HDIRPF2025\r\nRC" + numero + "000" + data + "\r\nT9\r\n";
}

std::string NomeRecibo(const std::string& cpf, int exercicio, const std::string& fim) {
    return cpf + "-IRPF-A-" + std::to_string(exercicio) + "-" + std::to_string(exercicio - 1) + "-" + fim +
           ".REC";
}

TItemIndice Item(const std::string& cpf, const std::string& recibo, const std::string& criacao) {
    TItemIndice item;
    item.Cpf = TCpf::DeTexto(cpf);
    item.NumReciboTransmitido = recibo;
    item.DataCriacao = TDataHora::DeTexto(criacao);
    return item;
}

// ---- Generated installations: every reading situation ----

class InstalacoesGeradas : public ::testing::Test {
  protected:
    void SetUp() override {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = 12;
        opcoes.Semente = 7;
        gerado = GerarInstalacoes(ambiente.Raiz() / "rfb", opcoes);
    }

    TAmbientePgd ambiente;
    TResultadoGerador gerado;
    std::shared_ptr<TFileSystemRegistrado> sistema = std::make_shared<TFileSystemRegistrado>();
};

TEST_F(InstalacoesGeradas, LeCadaDeclaranteConformeASituacao) {
    TLeitorRfb leitor(sistema, (ambiente.Raiz() / "rfb").string());
    EXPECT_EQ(leitor.Exercicios(), (std::vector<int>{2025, 2024}));

    std::set<TCasoGerado> vistos;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio) + " " + NomeCasoGerado(d.Caso));
        vistos.insert(d.Caso);
        const TLeituraDeclaracao r = leitor.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));

        TSituacaoLeitura esperada = TSituacaoLeitura::slOk;
        switch (d.Caso) {
            case TCasoGerado::cgVazia:
                esperada = TSituacaoLeitura::slVazia;
                break;
            case TCasoGerado::cgSemArquivo:
            case TCasoGerado::cgReciboSemIndice:
                esperada = TSituacaoLeitura::slNaoEncontrada;
                break;
            case TCasoGerado::cgXmlInvalido:
                esperada = TSituacaoLeitura::slXmlInvalido;
                break;
            case TCasoGerado::cgIlegivel:
                esperada = TSituacaoLeitura::slErroLeitura;
                break;
            default:
                break;
        }
        EXPECT_EQ(r.Situacao, esperada);
        const bool comModelo = esperada == TSituacaoLeitura::slOk || esperada == TSituacaoLeitura::slVazia;
        ASSERT_EQ(r.Declaracao != nullptr, comModelo);
        EXPECT_EQ(r.Ok(), esperada == TSituacaoLeitura::slOk);
        if (d.Caso == TCasoGerado::cgReciboSemIndice) continue;  // no index entry, nothing else to report

        // The receipt: the file the generator says is the declaration's own.
        EXPECT_EQ(r.TemArquivoRec, !d.Recibos.empty());
        EXPECT_EQ(r.ReciboConfere, !d.NumRecibo.empty() && !d.Recibos.empty());
        EXPECT_EQ(r.NumRecibo, d.NumRecibo.empty() ? "0000000000" : d.NumRecibo);
        if (d.Recibos.empty()) {
            EXPECT_FALSE(r.DataRecibo.Informada);
        } else {
            TRecibo proprio;
            TErroDominio erro;
            ASSERT_TRUE(TReciboParser().InterpretarBytes(TFileSystemWindows().ReadAllBytes(d.Recibos.back()),
                                                         proprio, erro));
            EXPECT_EQ(r.DataRecibo, proprio.DataHora);
            EXPECT_TRUE(r.DataRecibo.Informada);
        }

        if (!r.Ok()) continue;
        // The file read is the one the generator marks: its receipt number and totals.
        EXPECT_EQ(r.Declaracao->Identificacao.numReciboTransmitido, d.NumRecibo);
        EXPECT_EQ(r.Declaracao->Bens.Quantidade(), d.Bens);
        EXPECT_EQ(r.Declaracao->TotalBensAtual().Valor, d.TotalBensAtual);
        EXPECT_EQ(r.Declaracao->TotalRendimentos().Valor, d.TotalRendimentos);
    }
    EXPECT_EQ(vistos.size(), 9u);
}

TEST_F(InstalacoesGeradas, RetificadaInformaDataDoReciboDoIndice) {
    TLeitorRfb leitor(sistema, (ambiente.Raiz() / "rfb").string());
    int vistos = 0;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        if (d.Caso != TCasoGerado::cgRetificadora) continue;
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio));
        ++vistos;
        ASSERT_EQ(d.Recibos.size(), 2u);
        TRecibo original, retificador;
        TErroDominio erro;
        TFileSystemWindows local;
        ASSERT_TRUE(TReciboParser().InterpretarBytes(local.ReadAllBytes(d.Recibos[0]), original, erro));
        ASSERT_TRUE(TReciboParser().InterpretarBytes(local.ReadAllBytes(d.Recibos[1]), retificador, erro));
        ASSERT_NE(original.DataHora, retificador.DataHora);

        const TLeituraDeclaracao r = leitor.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.NumRecibo, retificador.Numero);
        EXPECT_EQ(r.DataRecibo, retificador.DataHora);
        EXPECT_TRUE(r.Declaracao->Identificacao.declaracaoRetificadora);
    }
    EXPECT_GT(vistos, 0);
}

// ---- The index of an exercise ----

TEST(TLeitorRfbIndice, ErrosDoIndice) {
    struct Caso {
        const char* nome;
        const char* indice;  // nullptr: no index file
        bool travado;
        int exercicio;
        const char* codigo;
        const char* mensagem;
        bool detalheComCaminho;
    };
    const Caso casos[] = {
        {"lido", "<classe><item cpf=\"12345678909\"/><item cpf=\"11144477735\"/></classe>", false, 2025, "",
         "", false},
        {"exercicio nao instalado", "<classe/>", false, 2019, "E-FS-001",
         "O exercicio 2019 nao esta instalado nesta maquina.", false},
        {"sem indice", nullptr, false, 2025, "E-FS-001",
         "O exercicio 2025 esta instalado, mas sem base de declaracoes.", true},
        {"indice travado", "<classe/>", true, 2025, "E-FS-002",
         "Nao foi possivel ler o indice de declaracoes.", true},
        {"raiz errada", "<declaracoes/>", false, 2025, "E-XML-002",
         "O indice nao tem a raiz <classe> esperada.", false},
        {"nao e XML", "", false, 2025, "E-XML-001", "Nao foi possivel interpretar o iddeclaracoes.xml.",
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        const fs::path raiz = CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2025", c.indice != nullptr);
        const fs::path indice = raiz / "aplicacao" / "dados" / "iddeclaracoes.xml";
        if (c.indice) Escrever(indice, c.indice);
        if (c.travado) fs::permissions(indice, fs::perms::none);

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), (ambiente.Raiz() / "rfb").string());
        std::vector<TItemIndice> lista;
        TErroDominio erro;
        erro.Codigo = "sobra";
        EXPECT_EQ(leitor.LerIndice(c.exercicio, lista, erro), std::string(c.codigo).empty());
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_EQ(erro.Mensagem, c.mensagem);
        if (c.detalheComCaminho) {
            EXPECT_NE(erro.Detalhe.find(indice.string()), std::string::npos) << erro.Detalhe;
        }
        if (!erro.Ocorreu()) {
            EXPECT_EQ(lista.size(), 2u);
        }
        // No index to read: a declaration is simply not found.
        if (erro.Ocorreu()) {
            EXPECT_EQ(leitor.LerDeclaracao(c.exercicio, TCpf::DeTexto(kCpfA)).Situacao,
                      TSituacaoLeitura::slNaoEncontrada);
        }
    }
}

// ---- Candidates and the file of each ----

TEST(CandidatosDoCpf, ComReciboDepoisDataMaisRecente) {
    struct Caso {
        const char* nome;
        std::vector<TItemIndice> indice;
        std::vector<size_t> ordem;
    };
    const Caso casos[] = {
        {"transmitida antiga antes do rascunho novo",
         {Item(kCpfA, "", "10/03/2025"), Item(kCpfA, "1234567890", "01/03/2025")},
         {1, 0}},
        {"dez zeros nao e recibo",
         {Item(kCpfA, "0000000000", "10/03/2025"), Item(kCpfA, "", "11/03/2025")},
         {1, 0}},
        {"com data antes de sem data", {Item(kCpfA, "", ""), Item(kCpfA, "", "01/03/2025")}, {1, 0}},
        {"data mais recente primeiro",
         {Item(kCpfA, "", "01/03/2025 08:00:00"), Item(kCpfA, "", "01/03/2025 09:00:00"),
          Item(kCpfA, "", "28/02/2025")},
         {1, 0, 2}},
        {"empates mantem a ordem do indice",
         {Item(kCpfA, "1", "01/03/2025"), Item(kCpfA, "2", "01/03/2025"), Item(kCpfA, "3", "")},
         {0, 1, 2}},
        {"so o CPF pedido", {Item(kCpfB, "1", ""), Item("123.456.789-09", "", ""), Item(kCpfB, "", "")}, {1}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CandidatosDoCpf(c.indice, TCpf::DeTexto(kCpfA)), c.ordem);
    }
}

TEST(CandidatosDoCpf, CpfVazioOuMalFormadoNaoCasaNada) {
    const std::vector<TItemIndice> indice = {Item("", "", ""), Item("123", "", ""), Item(kCpfA, "", "")};
    for (const TCpf& cpf : {TCpf{}, TCpf::DeTexto("123"), TCpf{"123"}, TCpf{"1234567890a"}}) {
        SCOPED_TRACE(cpf.Digitos);
        EXPECT_TRUE(CandidatosDoCpf(indice, cpf).empty());
    }
}

TEST(EscolherArquivo, OQueTerminaNoNumeroDoReciboSenaoOPrimeiro) {
    const std::vector<fs::path> arquivos = {"/d/12345678909-1234567890.xml", "/d/12345678909-2025.xml",
                                            "/d/12345678909-9876543210.XML"};
    struct Caso {
        const char* recibo;
        const char* arquivo;
    };
    const Caso casos[] = {
        {"9876543210", "/d/12345678909-9876543210.XML"},
        {" 9876543210 ", "/d/12345678909-9876543210.XML"},
        {"2025", "/d/12345678909-2025.xml"},
        {"", "/d/12345678909-1234567890.xml"},
        {"5555555555", "/d/12345678909-1234567890.xml"},
        {"567890", "/d/12345678909-1234567890.xml"},  // only a whole number after the hyphen
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recibo);
        EXPECT_EQ(EscolherArquivo(arquivos, c.recibo), fs::path(c.arquivo));
    }
    EXPECT_EQ(EscolherArquivo({"/d/12345678909-2025.xml", "/d/12345678909-1234567890.xml"}, ""),
              fs::path("/d/12345678909-2025.xml"));
    EXPECT_TRUE(EscolherArquivo({}, "1").empty());
}

// One installation of 2025 written by hand under <raiz>/rfb.
class InstalacaoMontada {
  public:
    explicit InstalacaoMontada(const TAmbientePgd& ambiente)
        : base_(ambiente.Raiz() / "rfb"), raiz_(CriarPastaPgd(base_, "IRPF2025")) {}

    void Indice(const std::vector<TEntrada>& entradas) const {
        Escrever(Dados() / "iddeclaracoes.xml", TextoIndice(entradas));
    }
    fs::path Xml(const std::string& cpf, const std::string& sufixo, const std::string& texto) const {
        const fs::path arquivo = Dados() / cpf / (cpf + "-" + sufixo + ".xml");
        Escrever(arquivo, texto);
        return arquivo;
    }
    void Rec(const std::string& nome, const std::string& texto) const {
        Escrever(raiz_ / "transmitidas" / nome, texto);
    }
    fs::path Dados() const { return raiz_ / "aplicacao" / "dados"; }
    std::string Base() const { return base_.string(); }

  private:
    fs::path base_;
    fs::path raiz_;
};

// Of several entries for one CPF, the first that reads with data wins; else
// the first entry's outcome stands.
TEST(TLeitorRfbCandidatos, PrimeiroQueLeComDadosSenaoOPrimeiro) {
    enum TArquivo { Dados, Vazio, Invalido, Travado, Nenhum };
    struct Caso {
        const char* nome;
        TArquivo primeiro, segundo;
        TSituacaoLeitura situacao;
        const char* lido;  // nome of the declaration returned; "" for none
    };
    const Caso casos[] = {
        {"primeiro recusado, segundo lido", Invalido, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"primeiro travado, segundo lido", Travado, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"primeiro lido", Dados, Dados, TSituacaoLeitura::slOk, "primeira"},
        {"dois vazios: o primeiro com seu modelo", Vazio, Vazio, TSituacaoLeitura::slVazia, "primeira"},
        {"vazio e depois com dados", Vazio, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"travado e depois vazio: vale o primeiro", Travado, Vazio, TSituacaoLeitura::slErroLeitura, ""},
        {"recusado e depois travado", Invalido, Travado, TSituacaoLeitura::slXmlInvalido, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        // Both with receipts; the later creation is tried first.
        inst.Indice({{kCpfA, "1111111111", "01/03/2025"}, {kCpfA, "2222222222", "05/03/2025"}});
        const auto escrever = [&](TArquivo tipo, const std::string& recibo, const std::string& nome) {
            if (tipo == Nenhum) return;
            const std::string texto = tipo == Dados   ? ComDados(nome)
                                      : tipo == Vazio ? SemDados(nome)
                                                      : "<classe><bens";
            const fs::path arquivo = inst.Xml(kCpfA, recibo, texto);
            if (tipo == Travado) fs::permissions(arquivo, fs::perms::none);
        };
        escrever(c.primeiro, "2222222222", "primeira");
        escrever(c.segundo, "1111111111", "segunda");

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_EQ(r.Situacao, c.situacao);
        ASSERT_EQ(r.Declaracao != nullptr, std::string(c.lido) != "");
        if (r.Declaracao) {
            EXPECT_EQ(r.Declaracao->Identificacao.nome, c.lido);
        }
    }
}

// An entry without a usable CPF would make the data folder itself the
// taxpayer's folder; nothing is read for it.
TEST(TLeitorRfbCandidatos, CpfVazioOuInvalidoNaoEncontraNada) {
    TAmbientePgd ambiente;
    InstalacaoMontada inst(ambiente);
    inst.Indice({{"", "", "01/03/2025"}, {"123", "", "02/03/2025"}, {kCpfA, "", "03/03/2025"}});
    Escrever(inst.Dados() / "-2025.xml", ComDados("pasta de dados"));
    inst.Xml(kCpfA, "2025", ComDados("certa"));

    auto sistema = std::make_shared<TFileSystemRegistrado>();
    TLeitorRfb leitor(sistema, inst.Base());
    for (const TCpf& cpf : {TCpf{}, TCpf::DeTexto("123"), TCpf{"123"}, TCpf{"../../../x"}}) {
        SCOPED_TRACE(cpf.Digitos);
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, cpf);
        EXPECT_EQ(r.Situacao, TSituacaoLeitura::slNaoEncontrada);
        EXPECT_EQ(r.Declaracao, nullptr);
        EXPECT_FALSE(r.TemArquivoRec);
    }
    EXPECT_EQ(std::count(sistema->pastasListadas.begin(), sistema->pastasListadas.end(), inst.Dados()), 0);

    const TLeituraDeclaracao certa = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
    ASSERT_TRUE(certa.Ok());
    EXPECT_EQ(certa.Declaracao->Identificacao.nome, "certa");
}

// ---- The receipt reported ----

TEST(TLeitorRfbRecibo, DataENumeroDeUmMesmoRecibo) {
    struct TRec {
        const char* fim;  // of the file name
        const char* texto;
    };
    struct Caso {
        const char* nome;
        const char* reciboIndice;
        std::vector<TRec> recibos;
        bool confere, temArquivo;
        const char* data;
        const char* numero;
    };
    const std::string original = Recibo("1111111111", "25042025153000");
    const std::string retificador = Recibo("2222222222", "20052025153000");
    const Caso casos[] = {
        {"retificada: o do indice, nao o primeiro arquivo",
         "2222222222",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         true,
         true,
         "20/05/2025 15:30:00",
         "2222222222"},
        {"o do indice mesmo sendo o mais antigo",
         "1111111111",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         true,
         true,
         "25/04/2025 15:30:00",
         "1111111111"},
        {"nenhum confere: o mais recente",
         "3333333333",
         {{"RETIF", retificador.c_str()}, {"ORIGI", original.c_str()}},
         true,
         true,
         "20/05/2025 15:30:00",
         "2222222222"},
        {"indice sem numero: o mais recente, sem conferir",
         "0000000000",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         false,
         true,
         "20/05/2025 15:30:00",
         "2222222222"},
        {"recibo ilegivel e ignorado",
         "2222222222",
         {{"A", "RC curto\r\n"}, {"B", original.c_str()}},
         true,
         true,
         "25/04/2025 15:30:00",
         "1111111111"},
        {"numero no indice, nenhum arquivo", " 1234567890 ", {}, false, false, "", "1234567890"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        inst.Indice({{kCpfA, c.reciboIndice, "01/03/2025"}});
        inst.Xml(kCpfA, "2025", ComDados("x"));
        for (const auto& rec : c.recibos) inst.Rec(NomeRecibo(kCpfA, 2025, rec.fim), rec.texto);
        // Another exercise's and another taxpayer's receipts do not count.
        inst.Rec(NomeRecibo(kCpfA, 2024, "ORIGI"), Recibo("9999999999", "01012030000000"));
        inst.Rec(NomeRecibo(kCpfB, 2025, "ORIGI"), Recibo("9999999999", "01012030000000"));

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.ReciboConfere, c.confere);
        EXPECT_EQ(r.TemArquivoRec, c.temArquivo);
        EXPECT_EQ(r.DataRecibo.Informada ? r.DataRecibo.FormatarDataHora() : "", c.data);
        EXPECT_EQ(r.NumRecibo, c.numero);
    }
}

// ---- Where the facade looks ----

TEST(TLeitorRfb, PastaDasConfiguracoesEReleituraDasInstalacoes) {
    TAmbientePgd ambiente;
    const fs::path base = ambiente.Raiz() / "configurada";
    const fs::path propria = CriarPastaPgd(base, "IRPF2024");
    // The settings name the installation folder itself.
    ambiente.Armazem()->Gravar("config.ini", "[PGD]\r\nRaiz=" + propria.string() + "/\r\n");

    TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), "   ");
    EXPECT_EQ(leitor.RaizExtra(), propria.string());
    EXPECT_EQ(leitor.Exercicios(), std::vector<int>{2024});

    // A root given to the facade takes the place of the settings' folder.
    CriarPastaPgd(base, "IRPF2023");
    TLeitorRfb outro(std::make_shared<TFileSystemWindows>(), "  " + base.string() + "  ");
    EXPECT_EQ(outro.RaizExtra(), base.string());
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2024, 2023}));

    // Found once; a later installation appears only after Recarregar.
    CriarPastaPgd(ambiente.Home() / "ProgramasRFB", "IRPF2025");
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2024, 2023}));
    std::vector<TItemIndice> lista;
    TErroDominio erro;
    EXPECT_FALSE(outro.LerIndice(2025, lista, erro));
    outro.Recarregar();
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2025, 2024, 2023}));
    EXPECT_TRUE(outro.LerIndice(2025, lista, erro)) << erro.Mensagem;
}

TEST(TLeitorRfb, ConfiguracoesIlegiveisNaoImpedemABusca) {
    TAmbientePgd ambiente;
    CriarPastaPgd(ambiente.Home() / "ProgramasRFB", "IRPF2025");
    // A folder where the settings file should be: the store cannot read it.
    fs::create_directories(ambiente.Armazem()->CaminhoDaChave("config.ini"));
    TLeitorRfb leitor(std::make_shared<TFileSystemWindows>());
    EXPECT_EQ(leitor.RaizExtra(), "");
    EXPECT_EQ(leitor.Exercicios(), std::vector<int>{2025});
}

}  // namespace
}  // namespace quenvar
