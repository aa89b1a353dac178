/*
 * Builds the MDI main window and turns clicks, the first display and timer ticks into work.
 * Opening windows and checking for updates run inside Protegido, so a failure there leaves the
 * frame running. Outcomes come back as texts for the status bar through MostrarStatus, with -1
 * where no declarant count applies. The first showEvent draws the background and runs the first
 * update check; later ticks compare Agora with UltimaVerificacao before checking again. The
 * background picture and the program icon are painted in code, so neither needs an image file.
 */
#include "ui/principal.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "gestao/relacao.hpp"
#include "infra/db.hpp"
#include "ui/dialogos.hpp"
#include "ui/pasta_pgd.hpp"
#include "ui/principal_logica.hpp"
#include "ui/qt_texto.hpp"
#include "ui/relacao.hpp"
#include "ui/shell.hpp"

namespace quenvar {

namespace {

// Stand in for the screen size when Qt reports no screen. LimitesNormais carries the same 1200 x
// 760 as its own literals, so the two places must change together.
constexpr int kLarguraProjetada = 1200;
constexpr int kAlturaProjetada = 760;
// 1,800,000 ms. A tick is just an occasion to look at the clock, so this step decides how late a
// check may start after its 24 hours are up: normally half an hour at most.
constexpr int kIntervaloTimerMs = 30 * 60 * 1000;

}  // namespace

// ---- Client area and background --------------------------------------------

// Scroll bars when a child reaches past the area, as a Windows client area
// has them: without them Qt makes the child's minimum the area's, and tiling
// or cascading a wide window grows the main window past the screen.
TAreaMdi::TAreaMdi(QWidget* dono) : QMdiArea(dono) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TAreaMdi::DefinirFundo(const QImage& fundo) {
    fundo_ = fundo;
    // A scroll area shows its content on the viewport, so that is the widget to repaint; updating
    // the area itself would leave the old picture in place.
    viewport()->update();
}

void TAreaMdi::paintEvent(QPaintEvent* evento) {
    // No picture has been set until the first showEvent; until then the base class paints its own
    // background. The width test also keeps RetanguloDoFundo from getting a picture without size.
    if (fundo_.isNull() || fundo_.width() <= 0) {
        QMdiArea::paintEvent(evento);
        return;
    }
    const QRect cliente = viewport()->rect();
    // Recomputed at each paint, so the picture follows a resize without any cached copy. The
    // rectangle may start at a negative position; the painter clips what falls outside the
    // viewport.
    const TRetangulo r = RetanguloDoFundo(cliente.width(), cliente.height(), fundo_.width(), fundo_.height());
    QPainter pintor(viewport());
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawImage(QRect(r.Esquerda, r.Topo, r.Largura, r.Altura), fundo_);
}

// Shapes are painted from back to front, each over the earlier ones, so the order of the blocks is
// part of the picture. Coordinates are absolute pixels of the 1380 x 752 canvas; RetanguloDoFundo
// works from the size of the image, so a new size needs no change there.
QImage DesenharFundoTela() {
    QImage img(1380, 752, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Wall and light from the upper left, washed out.
    QLinearGradient parede(0, 0, 1380, 430);
    parede.setColorAt(0, QColor(247, 248, 250));
    parede.setColorAt(1, QColor(230, 234, 238));
    // The wall runs down to 440 while the desk starts at 430, so no unpainted strip can remain
    // between them; the image memory starts uninitialised.
    p.fillRect(0, 0, 1380, 440, parede);
    // The desk top.
    QLinearGradient mesa(0, 430, 0, 752);
    mesa.setColorAt(0, QColor(226, 219, 209));
    mesa.setColorAt(1, QColor(238, 233, 226));
    p.fillRect(0, 430, 1380, 322, mesa);
    p.fillRect(0, 430, 1380, 6, QColor(214, 206, 195));
    // A window frame on the wall.
    p.setPen(QPen(QColor(222, 226, 231), 10));
    p.setBrush(QColor(242, 246, 250));
    p.drawRect(90, 60, 360, 300);
    p.drawLine(270, 60, 270, 360);
    p.drawLine(90, 210, 450, 210);
    // A monitor.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 219, 226));
    p.drawRoundedRect(QRectF(760, 170, 420, 250), 12, 12);
    p.setBrush(QColor(236, 240, 245));
    p.drawRoundedRect(QRectF(775, 185, 390, 220), 6, 6);
    p.setBrush(QColor(210, 214, 220));
    p.drawRect(QRectF(950, 420, 50, 30));
    p.drawRoundedRect(QRectF(900, 446, 150, 14), 6, 6);
    // Papers, a folder and a cup.
    p.setBrush(QColor(250, 250, 248));
    // The translation and the rotation apply to whatever is drawn next, so they are undone by
    // restore; without it the folder and the cup would be shifted and tilted too.
    p.save();
    p.translate(330, 560);
    p.rotate(-6);
    p.drawRect(QRectF(0, 0, 260, 150));
    p.restore();
    p.setBrush(QColor(240, 231, 205));
    p.drawRoundedRect(QRectF(560, 600, 280, 120), 8, 8);
    p.setBrush(QColor(232, 236, 241));
    p.drawEllipse(QRectF(1120, 560, 110, 110));
    p.setBrush(QColor(244, 246, 248));
    p.drawEllipse(QRectF(1140, 580, 70, 70));
    // Everything a little paler still.
    p.fillRect(img.rect(), QColor(255, 255, 255, 70));
    return img;
}

// Each size is drawn anew rather than scaled from one bitmap, which keeps the lines sharp at 16
// pixels. The shapes are laid out on a 16-unit grid and multiplied by u.
QIcon IconePrograma() {
    QIcon icone;
    for (int lado : {16, 24, 32, 48, 64, 128, 256}) {
        QImage img(lado, lado, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // At 32 pixels u is 2, so the rounded square starts at 1 and is 30 wide, leaving a margin
        // of one pixel on each side.
        const double u = lado / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(21, 101, 192));
        p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, 15 * u, 15 * u), 3 * u, 3 * u);
        // A white ring with a tail: the Q of the word mark.
        p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5 * u, 3 * u, 8 * u, 8 * u));
        p.drawLine(QPointF(9.5 * u, 9.5 * u), QPointF(12 * u, 12 * u));
        // The green rule of the brand under it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 160, 67));
        p.drawRect(QRectF(3 * u, 13 * u, 6 * u, 1.2 * u));
        // The painter must finish with the image before it is converted to a pixmap.
        p.end();
        icone.addPixmap(QPixmap::fromImage(img));
    }
    return icone;
}

// ---- The window ---------------------------------------------------------------

TFormPrincipal::TFormPrincipal(TRaizPrograma raiz, QWidget* dono) : QMainWindow(dono), Raiz(std::move(raiz)) {
    setObjectName("FormPrincipal");
    setWindowTitle("Quenvar");
    Paleta = ObterPaleta();

    // The area comes first because the window-menu actions and AbrirGestaoUnica work on it; as the
    // central widget it is owned by the window.
    Area = new TAreaMdi(this);
    Area->setObjectName("AreaMdi");
    setCentralWidget(Area);

    // Normal bounds, the ones the window returns to when restored.
    const QScreen* tela = QGuiApplication::primaryScreen();
    // Without a screen the designed size is taken as the screen, which puts the window at 0, 0.
    const QRect disponivel = tela ? tela->geometry() : QRect(0, 0, kLarguraProjetada, kAlturaProjetada);
    const TRetangulo limites = LimitesNormais(disponivel.width(), disponivel.height());
    setGeometry(limites.Esquerda, limites.Topo, limites.Largura, limites.Altura);

    // The pictures must exist before the botao lambda runs, since it picks each button's icon by
    // index from this list.
    IconesBarra = CriarIconesDaBarra();
    Barra = addToolBar("Barra");
    Barra->setObjectName("Barra");
    Barra->setMovable(false);
    Barra->setIconSize(QSize(32, 32));
    Barra->setFixedHeight(42);
    // Creates one tool button and wires it to a member function. The object name is set for
    // lookups by name, and the picture index is checked against the list, so a short list gives a
    // button without an icon instead of a read past the end.
    const auto botao = [this](const char* nome, int imagem, const char* dica,
                              void (TFormPrincipal::*acao)()) {
        auto* b = new QToolButton(Barra);
        b->setObjectName(nome);
        b->setFixedSize(39, 38);
        b->setAutoRaise(true);
        if (imagem < static_cast<int>(IconesBarra.size())) b->setIcon(QIcon(IconesBarra[imagem]));
        b->setToolTip(QString::fromUtf8(dica));
        connect(b, &QToolButton::clicked, this, acao);
        Barra->addWidget(b);
        return b;
    };
    BtnAbrirDeclaracao = botao("BtnAbrirDeclaracao", 0, "Abrir a relacao de declarantes",
                               &TFormPrincipal::AoClicarAbrirDeclaracao);
    Barra->addSeparator();
    BtnGestao = botao("BtnGestao", 4, "Gestao do escritorio: painel, honorarios e cobranca",
                      &TFormPrincipal::AoClicarGestao);
    Barra->addSeparator();
    BtnConfiguracoes = botao("BtnConfiguracoes", 8, "Configuracoes", &TFormPrincipal::AoClicarConfiguracoes);
    Barra->addSeparator();
    BtnSair = botao("BtnSair", 6, "Sair do Quenvar", &TFormPrincipal::AoClicarSair);

    QMenu* janelas = menuBar()->addMenu("&Janelas");
    janelas->setObjectName("MiJanelas");
    MiCascata = janelas->addAction("Em &cascata", this, &TFormPrincipal::AoClicarCascata);
    MiLadoALado = janelas->addAction("Lado a &lado", this, &TFormPrincipal::AoClicarLadoALado);
    MiOrganizar = janelas->addAction("&Organizar icones", this, &TFormPrincipal::AoClicarOrganizar);

    StatusMensagem = new QLabel(this);
    StatusMensagem->setObjectName("StatusMensagem");
    StatusMensagem->setMinimumWidth(700);
    StatusContagem = new QLabel(this);
    StatusContagem->setObjectName("StatusContagem");
    StatusContagem->setMinimumWidth(220);
    StatusVersao = new QLabel(this);
    StatusVersao->setObjectName("StatusVersao");
    StatusVersao->setFixedWidth(90);
    StatusVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusVersao->setText("v 0.2.1");
    statusBar()->setFixedHeight(23);
    statusBar()->addWidget(StatusMensagem);
    statusBar()->addWidget(StatusContagem);
    statusBar()->addPermanentWidget(StatusVersao);

    TimerAtualizacao = new QTimer(this);
    TimerAtualizacao->setObjectName("TimerAtualizacao");
    TimerAtualizacao->setInterval(kIntervaloTimerMs);
    connect(TimerAtualizacao, &QTimer::timeout, this, &TFormPrincipal::AoTempoDeVerificarAtualizacao);
    // Started here, before the window is shown; the first tick comes 30 minutes later, by when the
    // first showEvent has normally set UltimaVerificacao.
    TimerAtualizacao->start();

    // F1 anywhere in the window opens the help page at its beginning.
    InstalarTeclaAjuda(this, "");
    AplicarAparencia();
    // The geometry set above stays behind as the normal bounds, so setting it after this line
    // could disturb the maximised state.
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFormPrincipal::~TFormPrincipal() = default;

// Needs Paleta and Barra, so the constructor calls it after building both. The bar gets its own
// palette and must fill its background itself, or the window's colour would show through it.
void TFormPrincipal::AplicarAparencia() {
    AplicarFonte(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, Paleta.Fundo);
    p.setColor(QPalette::WindowText, Paleta.Texto);
    setPalette(p);
    QPalette pb = Barra->palette();
    pb.setColor(QPalette::Window, Paleta.Superficie);
    pb.setColor(QPalette::WindowText, Paleta.Texto);
    Barra->setAutoFillBackground(true);
    Barra->setPalette(pb);
}

// Both panels are replaced together, so a count never outlives the text it belonged to; -1 empties
// the count panel.
void TFormPrincipal::MostrarStatus(const std::string& texto, int contagem) {
    StatusMensagem->setText(ParaQt(texto));
    StatusContagem->setText(ParaQt(TextoContagemContribuintes(contagem)));
}

// Tests can put a clock in Relogio; the 24-hour rule then runs on that time in both the first
// check and the timer's.
double TFormPrincipal::Agora() const {
    return Relogio ? Relogio() : AgoraLocal();
}

void TFormPrincipal::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    // Qt sends a show event each time the window reappears, not just at program start. The flag is
    // cleared before the work, so a show event arriving while an update dialog is open does not
    // start the work again.
    if (!PrimeiraExibicao) return;
    PrimeiraExibicao = false;
    CarregarFundo();
    VerificarAtualizacaoInicial();
}

void TFormPrincipal::CarregarFundo() {
    if (Area) Area->DefinirFundo(DesenharFundoTela());
}

void TFormPrincipal::VerificarAtualizacaoInicial() {
    // A failure of the bookkeeping or of the check is shown and the window
    // goes on; the next check comes with the timer.
    std::string texto;
    // Both steps share one guard: if ConferirVersao raises, VerificarAtualizacoes is skipped this
    // time.
    Protegido([&] {
        if (ConferirVersao) ConferirVersao(Raiz.Cripto);
        if (VerificarAtualizacoes) texto = VerificarAtualizacoes(this, Raiz.Cripto);
    });
    // Outside the guard, so a failed check also counts and the next one waits 24 hours instead of
    // 30 minutes.
    UltimaVerificacao = Agora();
    // An empty text means there is nothing to report, and the bar keeps what it says.
    if (!texto.empty()) MostrarStatus(texto, -1);
}

void TFormPrincipal::AoTempoDeVerificarAtualizacao() {
    // Read once, so the decision and the stored time agree. With a last check at 46000.0, a tick
    // at 46000.98 gives 23 whole hours and returns; one at 46001.0 gives 24 and checks.
    const double agora = Agora();
    if (!DeveVerificarAtualizacao(agora, UltimaVerificacao)) return;
    // Set before the check: a tick during the check's own dialog finds less
    // than 24 hours and does nothing.
    UltimaVerificacao = agora;
    std::string texto;
    Protegido([&] {
        if (VerificarAtualizacoes) texto = VerificarAtualizacoes(this, Raiz.Cripto);
    });
    if (!texto.empty()) MostrarStatus(texto, -1);
}

void TFormPrincipal::AoClicarAbrirDeclaracao() {
    Protegido([this] { AbrirRelacao(); });
}

void TFormPrincipal::AbrirRelacao() {
    // The list is freed in every case, also when a step raises.
    auto relacao = std::make_unique<TFormRelacao>(Raiz, this);
    // While the list is open its filter and its reloads change what it
    // shows: the status bar follows them.
    TFormRelacao* aberta = relacao.get();
    relacao->OnFiltroAplicado = [this, aberta] {
        MostrarStatus(aberta->TextoStatus(), aberta->ContarVisiveis());
    };
    // The dialog's constructor has already loaded and filtered the rows, before this callback was
    // set, so the first count has to be asked for by hand.
    relacao->OnFiltroAplicado();
    const bool escolheu = relacao->exec() == QDialog::Accepted;
    // Read while the dialog still exists; its rows and its filter go with it at the end of this
    // function.
    const int visiveis = relacao->ContarVisiveis();
    if (escolheu) {
        if (AbrirFicha) AbrirFicha(this, relacao->Cpf, relacao->Nome, relacao->Exercicio);
        MostrarStatus("Ficha de " + relacao->Nome + " aberta.", visiveis);
        return;
    }
    MostrarStatus(relacao->TextoStatus(), visiveis);
}

void TFormPrincipal::AoClicarGestao() {
    Protegido([this] { AbrirGestaoUnica(); });
}

void TFormPrincipal::AbrirGestaoUnica() {
    // Keeps a single management window: an open one is brought forward instead. The class name is
    // compared as text with its namespace, so renaming or moving TFormGestao must be followed
    // here, or a second window would open without any build error.
    for (QMdiSubWindow* filha : Area->subWindowList()) {
        if (filha->widget() && filha->widget()->inherits("quenvar::TFormGestao")) {
            Area->setActiveSubWindow(filha);
            filha->widget()->setFocus();
            MostrarStatus("Gestao do escritorio ja esta aberta.", -1);
            return;
        }
    }
    if (!AbrirGestao) return;
    AbrirGestao(this);
    MostrarStatus("Gestao do escritorio aberta.", -1);
}

void TFormPrincipal::AoClicarConfiguracoes() {
    Protegido([this] {
        // Short-circuits: with no callback set, or when the settings were not saved, the status
        // bar is left as it was.
        if (AbrirConfiguracoes && AbrirConfiguracoes(this)) MostrarEstadoDaBase();
    });
}

void TFormPrincipal::MostrarEstadoDaBase() {
    // What the bar said before (a count, "Informe a pasta...") may belong to
    // another folder now.
    const TEstadoBase estado = EstadoDaBase(Raiz.FS, Raiz.PastaPgd());
    MostrarStatus(estado.Texto, estado.Contribuintes);
}

void TFormPrincipal::AoClicarCascata() {
    Area->cascadeSubWindows();
}

void TFormPrincipal::AoClicarLadoALado() {
    Area->tileSubWindows();
}

void TFormPrincipal::AoClicarOrganizar() {
    // Minimised children in a row along the bottom of the client area.
    int x = 0;
    const int fundo = Area->viewport()->height();
    // Children that are not minimised keep their place and take no room in the row. Two minimised
    // ones 160 wide land at x 0 and 160, each with its lower edge on the bottom.
    for (QMdiSubWindow* filha : Area->subWindowList()) {
        if (!filha->isMinimized()) continue;
        const QSize tamanho = filha->size();
        filha->move(x, fundo - tamanho.height());
        x += tamanho.width();
    }
}

void TFormPrincipal::AoClicarSair() {
    close();
}

}  // namespace quenvar
