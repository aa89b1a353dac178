/*
 * Builds the settings dialog, fills it from the stored configuration and writes the user's choices
 * back. The constructor lays out the tabs and then creates Config and Marca; Carregar has to run
 * after it, because that is where the widgets receive their values and the office-profile frame is
 * created. Edits to the folder, the environment, the cloud switch and the channel stay in the
 * widgets until AoSalvar stores them. The logo buttons and the sign-in write at once through Marca
 * and Config, so cancelling the window does not undo them. A change of the folder field, typed or
 * set by code, relists the installations through its textChanged signal.
 */
#include "ui/configuracoes.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "atualizacao/atualizador.hpp"
#include "atualizacao/fluxo.hpp"
#include "infra/pastas.hpp"
#include "rfb/localizador.hpp"
#include "sync/cliente.hpp"
#include "sync/credenciais.hpp"
#include "sync/dispositivo.hpp"
#include "ui/atualizacao.hpp"
#include "ui/dialogos.hpp"
#include "ui/icones.hpp"
#include "ui/perfil.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

// ConstruirLayout repeats 780 and 748 as plain numbers for the footer and the tabs, so a new size
// has to be changed there as well.
const QSize kTamanhoConfiguracoes(780, 748);
// A tab's page at the designed size, which the office tab's scroll area and
// the list of exercises found fill.
const QSize kPaginaDesenhada(772, 660);

// The space after the last escape also ends it: a hex digit written directly there would be read
// as part of the same byte.
const char* const kSemLogo = "(nenhum informado \xE2\x80\x94 vale a marca do Quenvar)";
// In Qt's filter syntax ";;" separates the choices and the first one is preselected. The filter
// only narrows what the dialog lists; whether the file is accepted is settled by DefinirLogo,
// which raises EMarcaInvalida to refuse it.
const char* const kFiltroLogo = "Imagens (*.png *.jpg *.jpeg);;PNG (*.png);;JPEG (*.jpg *.jpeg)";

// The role is a parameter because Qt paints a plain widget's background from Window but a text
// edit's from Base. The palette is copied and put back with one role changed, so the other colours
// stay; without autoFillBackground a plain child widget would not paint the colour at all.
void CorDeFundo(QWidget* w, const QColor& cor, QPalette::ColorRole papel) {
    QPalette p = w->palette();
    p.setColor(papel, cor);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The path as text without its trailing delimiters (the root stays).
std::string SemDelimitadorFinal(std::string texto) {
    while (texto.size() > 1 && (texto.back() == '/' || texto.back() == '\\')) texto.pop_back();
    // "/dados//" comes back as "/dados"; "/" alone and an empty text come back unchanged.
    return texto;
}

// Used for server addresses: choosing the stored server again with other capitals does not count
// as a change, and so asks nothing in AoSalvar.
bool IguaisSemCaixa(std::string_view a, std::string_view b) {
    return Minusculas(a) == Minusculas(b);
}

// Wipes a password or a code once it is no longer needed.
void Apagar(std::string& texto) {
    // The overwrite has to come before clear(), which sets the length to zero and would leave fill
    // an empty range.
    std::fill(texto.begin(), texto.end(), '\0');
    texto.clear();
}

}  // namespace

// FS is copied from the member Raiz, not from the parameter, which has been moved from by then.
// This works because the class declares Raiz before FS, and members are initialised in the order
// of declaration.
TFormConfiguracoes::TFormConfiguracoes(TRaizPrograma raiz, QWidget* dono)
    : QDialog(dono), Raiz(std::move(raiz)), FS(Raiz.FS), Paleta(ObterPaleta()) {
    // The control pointers are null until this returns, so the font, the theme and the size
    // adjustments below must stay after it.
    ConstruirLayout();
    Config = std::make_unique<TConfigApp>(Raiz.Armazem);
    Marca = std::make_unique<TMarcaEscritorio>();
    AplicarFonte(this);
    AplicarTema();
    // Sizes follow the font family that AplicarFonte gave the texts.
    for (QWidget* w : std::initializer_list<QWidget*>{ChkNuvem, ChkCanalPrevia}) w->adjustSize();
    // Wrapped labels keep the width they were given, and the preview frame and its image are areas
    // to draw in: fitting those to their contents would shrink them.
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->wordWrap() && l != PainelPreview && l != ImgLogo) l->adjustSize();
    InstalarTeclaAjuda(this, "cadastro");
    // Lower than this the texts of "Dados e backup" would be cut: the
    // window scrolls instead.
    AjustarATela(*this, kTamanhoConfiguracoes, {780, 500});
}

TFormConfiguracoes::~TFormConfiguracoes() = default;

// The local pointer owns the window while Carregar runs, so an exception destroys it on the way
// out. The window is also a Qt child of dono, so the returned pointer has to be released before
// dono is destroyed, or the window would be freed twice.
std::unique_ptr<TFormConfiguracoes> TFormConfiguracoes::Executar(QWidget* dono, const TRaizPrograma& raiz) {
    auto janela = std::make_unique<TFormConfiguracoes>(raiz, dono);
    janela->Carregar();
    return janela;
}

// Controls are placed by fixed coordinates at the designed size, and Ancorar then names the edges
// they follow when the window is resized. A control added here without it keeps its place and size
// while its neighbours move.
void TFormConfiguracoes::ConstruirLayout() {
    setWindowTitle(ParaQt("Quenvar \xE2\x80\x94 Configuracoes"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kTamanhoConfiguracoes);
    setFont(FontePx(13));

    Rodape = new QWidget(this);
    // The footer takes the last 56 px, from y = 692. Its buttons are counted from the right with
    // 13 px gaps: Cancelar starts at 780 - 13 - 100 = 667 and Salvar at 667 - 13 - 160 = 494.
    Rodape->setGeometry(0, 748 - 56, 780, 56);
    BtnCancelar = NovoBotao(Rodape, {780 - 13 - 100, 13, 100, 30}, "Cancelar");
    BtnSalvar = NovoBotao(Rodape, {780 - 13 - 100 - 13 - 160, 13, 160, 30}, "Salvar configuracoes");
    BtnSalvar->setDefault(true);
    connect(BtnSalvar, &QPushButton::clicked, this, &TFormConfiguracoes::AoSalvar);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    Ancorar(Rodape, akEsquerda | akDireita | akBase);
    for (QWidget* b : std::initializer_list<QWidget*>{BtnCancelar, BtnSalvar}) Ancorar(b, akTopo | akDireita);

    Abas = new QTabWidget(this);
    Abas->setGeometry(0, 0, 780, 748 - 56);
    Ancorar(Abas, akTodas);

    // Office: the logo and, placed by Carregar, the office-profile frame.
    AbaEscritorio = new QWidget;
    // The scroll area keeps its content at the size given below instead of stretching it. At 204 +
    // 446 + 8 = 658 px the content just fits the 660 px page, and its 740 px width leaves 32 px
    // beside it for the vertical bar a lower window brings.
    RolagemEscritorio = new QScrollArea(AbaEscritorio);
    RolagemEscritorio->setGeometry(0, 0, 772, 660);
    RolagemEscritorio->setFrameShape(QFrame::NoFrame);
    Ancorar(RolagemEscritorio, akTodas, kPaginaDesenhada);
    auto* conteudo = new QWidget;
    conteudo->resize(740, 204 + 446 + 8);
    LblLogo = NovoRotuloPx(conteudo, 16, 12, "Logo do escritorio", 13, true);
    LblLogoDica = NovoRotuloPx(conteudo, 16, 34, "", 11);
    EdLogo = new QLineEdit(conteudo);
    EdLogo->setGeometry(16, 104, 420, 26);
    EdLogo->setReadOnly(true);
    BtnEscolherLogo = NovoBotao(conteudo, {446, 102, 150, 30}, "Escolher imagem...");
    BtnRemoverLogo = NovoBotao(conteudo, {606, 102, 118, 30}, "Usar o padrao");
    PainelPreview = new QLabel(conteudo);
    PainelPreview->setGeometry(16, 138, 240, 62);
    PainelPreview->setFrameShape(QFrame::Box);
    ImgLogo = new QLabel(PainelPreview);
    // One pixel less than the frame on each side, so the image does not cover the border.
    ImgLogo->setGeometry(1, 1, 238, 60);
    ImgLogo->setAlignment(Qt::AlignCenter);
    ImgLogo->setAttribute(Qt::WA_TranslucentBackground);
    RolagemEscritorio->setWidget(conteudo);
    connect(BtnEscolherLogo, &QPushButton::clicked, this, &TFormConfiguracoes::AoEscolherLogo);
    // AoRemoverLogo does not go through Protegido itself, so the connection does it.
    // AoEscolherLogo, AoSalvar and the other handlers connected directly do so inside their own
    // bodies; a new handler needs one or the other.
    connect(BtnRemoverLogo, &QPushButton::clicked, this, [this] { Protegido([this] { AoRemoverLogo(); }); });
    Abas->addTab(AbaEscritorio, ParaQt("Escritorio"));

    // Platform: the environment and the sign-in beside it.
    AbaPlataforma = new QWidget;
    LblAmbiente = NovoRotuloPx(AbaPlataforma, 16, 16, "Ambiente", 13, true);
    LblAmbienteDica = NovoRotuloPx(AbaPlataforma, 16, 40, "", 11);
    LblAmbienteDica->setWordWrap(true);
    // With the width fixed and wrapping on, the adjustSize in MostrarAmbiente changes only the
    // height, to suit whichever of the two hints is shown.
    LblAmbienteDica->setFixedWidth(720);
    CbAmbiente = new QComboBox(AbaPlataforma);
    CbAmbiente->setGeometry(16, 90, 320, 26);
    BtnEntrar = NovoBotao(AbaPlataforma, {346, 88, 200, 30}, "Entrar na plataforma...");
    connect(BtnEntrar, &QPushButton::clicked, this, &TFormConfiguracoes::AoEntrarNaPlataforma);
    Abas->addTab(AbaPlataforma, ParaQt("Plataforma"));

    // The declaration program's folder.
    AbaReceita = new QWidget;
    LblTitulo = NovoRotuloPx(AbaReceita, 16, 16, "Onde esta o programa da Receita", 13, true);
    LblPgd = NovoRotuloPx(
        AbaReceita, 16, 40,
        "O Quenvar le as declaracoes desta pasta. Ele apenas LE \xE2\x80\x94 nunca altera nada.", 13);
    EdPgd = new QLineEdit(AbaReceita);
    EdPgd->setGeometry(16, 66, 500, 26);
    EdPgd->setPlaceholderText(ParaQt("C:\\Arquivos de Programas RFB"));
    BtnProcurar = NovoBotao(AbaReceita, {526, 64, 110, 30}, "Procurar...");
    BtnDetectar = NovoBotao(AbaReceita, {646, 64, 110, 30}, "Detectar");
    LblAchados = NovoRotuloPx(AbaReceita, 16, 110, "Exercicios encontrados", 13, true);
    MemoAchados = new QPlainTextEdit(AbaReceita);
    MemoAchados->setGeometry(16, 134, 740, 510);
    MemoAchados->setReadOnly(true);
    MemoAchados->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ancorar(MemoAchados, akTodas, kPaginaDesenhada);
    // Fires for each change of the text, not just at the end of typing, and also when AoProcurar
    // or AoDetectar sets the field. That is why those two leave the listing to this signal.
    connect(EdPgd, &QLineEdit::textChanged, this, &TFormConfiguracoes::AoMudarPasta);
    connect(BtnProcurar, &QPushButton::clicked, this, [this] { Protegido([this] { AoProcurar(); }); });
    connect(BtnDetectar, &QPushButton::clicked, this, [this] { Protegido([this] { AoDetectar(); }); });
    Abas->addTab(AbaReceita, ParaQt("Programa da Receita"));

    // Data, cloud backup and updates.
    AbaDados = new QWidget;
    LblDados = NovoRotuloPx(AbaDados, 16, 16, "Onde o Quenvar grava", 13, true);
    EdDados = new QLineEdit(AbaDados);
    EdDados->setGeometry(16, 40, 560, 26);
    EdDados->setReadOnly(true);
    BtnAbrirDados = NovoBotao(AbaDados, {586, 38, 140, 30}, "Abrir a pasta");
    LblRodape = NovoRotuloPx(
        AbaDados, 16, 76,
        "Ficam ai a configuracao, os grupos, as marcacoes, os silenciamentos de pendencia, o "
        "chaveiro do cofre e o logo.\nNenhum arquivo da Receita e gravado nessa pasta \xE2\x80\x94 "
        "e nenhum arquivo do Quenvar e gravado na pasta da Receita.",
        11);
    ChkNuvem = new QCheckBox(ParaQt("Enviar backup para a nuvem"), AbaDados);
    ChkNuvem->setFont(FontePx(13, true));
    ChkNuvem->move(16, 130);
    ChkNuvem->adjustSize();
    LblNuvemDica =
        NovoRotuloPx(AbaDados, 36, 154,
                     "Libera, no cofre de cada contribuinte, o botao de enviar o backup cifrado para a "
                     "plataforma \xE2\x80\x94 um clique seu, um ano de cada vez.\nA senha do cofre e o "
                     "codigo de recuperacao nao sobem: sem eles ninguem abre o arquivo, nem quem o guarda.",
                     11);
    LblAtualizacao = NovoRotuloPx(AbaDados, 16, 220, "Atualizacoes", 13, true);
    BtnVerificarAtualizacao = NovoBotao(AbaDados, {16, 244, 140, 30}, "Verificar agora");
    // Its text changes with the result of a check, so it has a fixed area with wrapping instead of
    // a size fitted to one text.
    LblAtualizacaoEstado = new QLabel(AbaDados);
    LblAtualizacaoEstado->setGeometry(16, 280, 660, 34);
    LblAtualizacaoEstado->setWordWrap(true);
    LblAtualizacaoEstado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChkCanalPrevia = new QCheckBox(ParaQt("Receber versoes de previa"), AbaDados);
    ChkCanalPrevia->move(16, 320);
    ChkCanalPrevia->adjustSize();
    LblAtualizacaoDica =
        NovoRotuloPx(AbaDados, 16, 346,
                     "O Quenvar avisa quando ha versao nova; quem instala e voce, e a verificacao nao "
                     "envia dado nenhum de contribuinte.\nA previa traz o que ainda vai ser publicado "
                     "\xE2\x80\x94 util para acompanhar, mas nao e onde a carteira do escritorio deve "
                     "estar em abril.",
                     11);
    connect(BtnAbrirDados, &QPushButton::clicked, this, [this] { Protegido([this] { AoAbrirDados(); }); });
    connect(BtnVerificarAtualizacao, &QPushButton::clicked, this,
            &TFormConfiguracoes::AoVerificarAtualizacao);
    Abas->addTab(AbaDados, ParaQt("Dados e backup"));

    Abas->setCurrentWidget(AbaEscritorio);
}

void TFormConfiguracoes::AplicarTema() {
    CorDeFundo(this, Paleta.Fundo, QPalette::Window);
    PintarTexto(this, Paleta.Texto);
    for (QWidget* w : std::initializer_list<QWidget*>{LblTitulo, LblAchados, LblDados, LblAmbiente, ChkNuvem})
        PintarTexto(w, Paleta.Texto);
    for (QLabel* l : {LblPgd, LblRodape, LblAmbienteDica, LblNuvemDica})
        PintarTexto(l, Paleta.TextoSecundario);
    CorDeFundo(MemoAchados, Paleta.Superficie, QPalette::Base);
    PintarTexto(MemoAchados, Paleta.Texto);
}

std::shared_ptr<IHttpClient> TFormConfiguracoes::CriarHttp() {
    return Raiz.NovoHttp();
}

std::shared_ptr<ICripto> TFormConfiguracoes::CriarCripto() {
    return Raiz.Cripto;
}

// May run again on the same window: the profile frame is created only the first time and
// everything else is overwritten with the stored values, unsaved edits included.
void TFormConfiguracoes::Carregar() {
    LblLogoDica->setText(
        ParaQt("Aparece na tela e no cabecalho dos relatorios. Tamanho ideal: 600 x 180 pixels (proporcao "
               "10:3).\nPNG com fundo transparente e o que fica melhor; JPEG tambem serve. Vale na hora, sem "
               "precisar salvar.\nSem logo informado, os relatorios saem com a marca do Quenvar."));
    LblLogoDica->adjustSize();
    MostrarAmbiente();

    // The content widget of the scroll area becomes the frame's parent and frees it. The frame
    // goes at y = 204, right below the logo part, in the room the content's height reserves for
    // it.
    if (!Cadastro) {
        Cadastro = new TQuadroCadastro(RolagemEscritorio->widget(), CriarHttp(), Raiz.Armazem);
        Cadastro->move(0, 204);
        Cadastro->show();
        // The frame's own default button must not take Enter from the window.
        BtnSalvar->setDefault(true);
    }
    Cadastro->Carregar();

    {
        // Filling the folder is not the user's typing; the list follows below.
        const QSignalBlocker silencio(EdPgd);
        EdPgd->setText(ParaQt(Config->RaizPGD()));
    }
    ChkNuvem->setChecked(Config->BackupNaNuvem());
    const std::string origem = Config->Origem();
    // Both the channel and the manual check are enabled only for a copy whose recorded origin is
    // the installer. Other copies see the reason in place of the version, and AoSalvar leaves
    // their channel alone because it tests whether the box is enabled.
    const bool instalador = InstaladoPeloInstalador(origem);
    ChkCanalPrevia->setChecked(Config->Canal() == "previa");
    ChkCanalPrevia->setEnabled(instalador);
    BtnVerificarAtualizacao->setEnabled(instalador);
    LblAtualizacaoEstado->setText(ParaQt(instalador ? "Versao instalada: " + std::string(VersaoPrograma)
                                                    : MotivoSemAtualizacaoAutomatica(origem)));
    EdDados->setText(ParaQt(SemDelimitadorFinal(PastaDados().string())));
    // Needed because the signal was blocked while the field was filled, so no listing has happened
    // yet.
    ListarInstalacoes(DeQt(EdPgd->text()));
    MostrarLogo();
}

// PreencherAmbientes fills the list around the stored server and reports whether this installation
// may choose; the hint follows that answer. It is called again after a sign-in, which may have
// stored another server.
void TFormConfiguracoes::MostrarAmbiente() {
    const bool permite = PreencherAmbientes(CbAmbiente, FS, Config->Servidor());
    LblAmbienteDica->setText(
        ParaQt(permite ? "Escolhe com qual servidor da plataforma este computador conversa. A chave de API "
                         "guardada vale "
                         "para um ambiente so: depois de trocar, entre de novo na plataforma."
                       : "Esta instalacao fala com o ambiente de producao."));
    LblAmbienteDica->adjustSize();
}

// A blank folder is simply not added to the search, so the list still shows what the locator finds
// by itself. A line reads, for example, "IRPF2023   /rfb/IRPF2023", with a remark added when the
// installation has no index. An empty result is replaced by a hint on what to type.
void TFormConfiguracoes::ListarInstalacoes(const std::string& pasta) {
    std::vector<TInstalacaoPGD> lista;
    TLocalizadorPGD localizador(FS);
    if (!Aparar(pasta).empty()) localizador.AdicionarPasta(pasta);
    localizador.Localizar(lista);
    QStringList linhas;
    for (const TInstalacaoPGD& i : lista) {
        std::string linha = "IRPF" + std::to_string(i.Exercicio) + "   " + i.Raiz.string();
        if (!i.TemIndice) linha += "   (instalado, mas sem declaracoes)";
        linhas << ParaQt(linha);
    }
    if (lista.empty())
        linhas << ParaQt("Nenhuma instalacao do programa da Receita encontrada.") << QString()
               << ParaQt("Indique acima a pasta que contem as pastas IRPF2022, IRPF2023 e assim por diante.");
    MemoAchados->setPlainText(linhas.join('\n'));
}

void TFormConfiguracoes::AoMudarPasta() {
    Protegido([this] { ListarInstalacoes(DeQt(EdPgd->text())); });
}

// The variable goes in as the folder to start from and comes back as the one chosen. Choosing the
// folder already in the field sends no signal, and none is needed, since the list already belongs
// to it.
void TFormConfiguracoes::AoProcurar() {
    std::string pasta = Aparar(DeQt(EdPgd->text()));
    // The root of the file system stands for the Windows "C:\".
    if (pasta.empty()) pasta = std::filesystem::path("/").string();
    if (Dialogos().EscolherPasta("Onde esta o programa da Receita?", pasta))
        EdPgd->setText(ParaQt(SemDelimitadorFinal(pasta)));
}

// Nothing is stored here. If the user then saves, the folder is stored empty, which AoSalvar
// accepts without asking.
void TFormConfiguracoes::AoDetectar() {
    // Emptying the edit relists; an edit already empty must be listed here.
    if (EdPgd->text().isEmpty())
        ListarInstalacoes({});
    else
        EdPgd->clear();
}

void TFormConfiguracoes::AoAbrirDados() {
    const std::filesystem::path pasta = PastaDados();
    // With an error code the call does not throw. A failure is not reported at this point; opening
    // the folder is tried regardless.
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    AbrirOuAvisar(SemDelimitadorFinal(pasta.string()));
}

// Two paths are involved: the office's own logo decides the field and the remove button, while the
// logo the reports use decides the preview. The preview can therefore show an image although no
// own logo is set. It is cleared first, so an image that fails to load leaves it blank and not
// showing the previous one.
void TFormConfiguracoes::MostrarLogo() {
    const std::filesystem::path proprio = Marca->LogoEscritorio();
    BtnRemoverLogo->setEnabled(!proprio.empty());
    EdLogo->setText(ParaQt(proprio.empty() ? std::string(kSemLogo) : proprio.string()));
    ImgLogo->clear();
    const std::filesystem::path relatorio = Marca->LogoRelatorio();
    if (relatorio.empty()) return;
    QPixmap imagem;
    if (!imagem.load(ParaQt(relatorio.string()))) return;
    // The image is fitted into 238 x 60 with its proportions kept: one of 600 x 180 is limited by
    // the height (60 / 180) and shows as 200 x 60.
    ImgLogo->setPixmap(imagem.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFormConfiguracoes::AoEscolherLogo() {
    std::string arquivo;
    if (!Dialogos().EscolherArquivoAbrir("Escolha a imagem do logo do escritorio", kFiltroLogo, arquivo))
        return;
    // A refused image is reported with its own message and leaves the field and preview as they
    // were; other exceptions are left to Protegido.
    Protegido([&] {
        try {
            Marca->DefinirLogo(arquivo);
        } catch (const EMarcaInvalida& e) {
            Dialogos().Avisar(e.what());
            return;
        }
        MostrarLogo();
    });
}

void TFormConfiguracoes::AoRemoverLogo() {
    if (!Dialogos().Perguntar(
            "Remover o logo do escritorio?\r\n\r\nA tela e os relatorios voltam a usar a marca "
            "do Quenvar."))
        return;
    Marca->RemoverLogo();
    MostrarLogo();
}

// The button is disabled for the length of the check, so a second check cannot be started from it.
// If no check returns a text, texto is still empty and the installed version replaces
// "Verificando...".
void TFormConfiguracoes::AoVerificarAtualizacao() {
    BtnVerificarAtualizacao->setEnabled(false);
    LblAtualizacaoEstado->setText(ParaQt("Verificando..."));
    std::string texto;
    Protegido([&] {
        const std::shared_ptr<ICripto> cripto = CriarCripto();
        // Inside the class the bare name means the replaceable member, which hides the free
        // function; hence the explicit namespace in the other branch.
        if (VerificarAtualizacoes)
            texto = VerificarAtualizacoes(this, cripto);
        else
            texto = quenvar::VerificarAtualizacoes(static_cast<QWidget*>(this), cripto, true,
                                                   AmbienteDoPrograma(Raiz));
    });
    LblAtualizacaoEstado->setText(
        ParaQt(texto.empty() ? "Versao instalada: " + std::string(VersaoPrograma) : texto));
    BtnVerificarAtualizacao->setEnabled(true);
}

// Both questions come before the first Definir call, so answering no leaves the settings untouched
// and the window open.
void TFormConfiguracoes::AoSalvar() {
    Protegido([this] {
        const std::string pasta = Aparar(DeQt(EdPgd->text()));
        // Without a file-access object the standard library is asked. The answer matters only for
        // a folder that is not empty, since an empty one is stored without a question.
        const bool existe = FS ? FS->DirectoryExists(pasta) : std::filesystem::is_directory(pasta);
        if (!pasta.empty() && !existe &&
            !Dialogos().Perguntar("A pasta indicada nao existe:\r\n" + pasta + "\r\n\r\nSalvar assim mesmo?"))
            return;
        // Where the environment cannot be chosen, or nothing is selected, the stored server is
        // left as it is.
        if (CbAmbiente->isEnabled() && CbAmbiente->currentIndex() >= 0) {
            const std::string novo = AmbienteEscolhido(CbAmbiente);
            if (!IguaisSemCaixa(novo, Aparar(Config->Servidor()))) {
                if (!Dialogos().Perguntar(
                        "Trocar o ambiente para:\r\n" + novo +
                        "\r\n\r\nA chave de API guardada nas configuracoes pertence ao ambiente anterior e "
                        "pode nao "
                        "valer no novo; depois da troca, entre de novo na plataforma.\r\n\r\nTrocar?"))
                    return;
                Config->DefinirServidor(novo);
            }
        }
        Config->DefinirRaizPGD(pasta);
        Config->DefinirBackupNaNuvem(ChkNuvem->isChecked());
        if (ChkCanalPrevia->isEnabled())
            Config->DefinirCanal(ChkCanalPrevia->isChecked() ? "previa" : "estavel");
        // Reached only when the calls above have not raised; otherwise the window stays open.
        done(QDialog::Accepted);
    });
}

void TFormConfiguracoes::AoEntrarNaPlataforma() {
    Protegido([this] {
        // The environment selected in the list is used even if it has not been saved yet. A
        // successful sign-in then stores it together with the key, because the key belongs to that
        // server.
        std::string servidor = CbAmbiente->isEnabled() && CbAmbiente->currentIndex() >= 0
                                   ? AmbienteEscolhido(CbAmbiente)
                                   : Aparar(Config->Servidor());
        // An installation that may not choose, with no server stored yet,
        // talks to the environment its tab shows (production); that server
        // is then stored with the key.
        if (servidor.empty()) servidor = AmbienteEscolhido(CbAmbiente);
        if (servidor.empty()) {
            Dialogos().Avisar(
                "Nenhum servidor da plataforma esta configurado neste computador, entao nao ha onde entrar.");
            return;
        }
        std::string email;
        if (!Dialogos().PedirTexto("Quenvar", "E-mail", email)) return;
        std::string senha;
        if (!Dialogos().PedirTexto("Quenvar", "Senha", senha, true)) return;
        std::string codigo;

        const std::shared_ptr<ICripto> cripto = CriarCripto();
        TClienteApi cliente(CriarHttp(), servidor, "", VersaoPrograma);
        TServicoCredenciais servico(cliente,
                                    Dispositivo ? Dispositivo(*cripto) : IdentificadorDoDispositivo(*cripto),
                                    VersaoPrograma);
        TCredenciaisApp credenciais;
        try {
            {
                // The inner block ends the busy cursor before the verification code is asked for.
                const TCursorOcupado ocupado;
                credenciais = servico.Entrar(email, senha, "");
            }
            // The first attempt goes without a code, and the reply tells whether one is required.
            // The password has to be kept until here because the second attempt sends it again.
            if (credenciais.MfaExigido) {
                if (!Dialogos().PedirTexto("Quenvar", "Codigo de verificacao (duas etapas)", codigo)) {
                    Apagar(senha);
                    return;
                }
                const TCursorOcupado ocupado;
                credenciais = servico.Entrar(email, senha, codigo);
            }
        } catch (const EErroApi& e) {
            Apagar(senha);
            Apagar(codigo);
            Dialogos().Avisar(e.what());
            return;
        }
        Apagar(senha);
        Apagar(codigo);
        Config->DefinirPlataforma(servidor, credenciais.ChaveApi, credenciais.Nome);
        // Only the parts that depend on the sign-in are refreshed. Calling Carregar here would
        // overwrite a folder or a switch the user has changed but not saved.
        MostrarAmbiente();
        if (Cadastro) Cadastro->Carregar();
    });
}

}  // namespace quenvar
