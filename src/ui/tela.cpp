#include "ui/tela.hpp"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quenvar {

namespace {

// One control's anchors. It lives on the control, so it follows the control
// to a new parent (EnvolverEmRolagem moves a window's controls onto a page of
// the window's designed size) and watches whichever parent the control has.
class TAncoragem : public QObject {
  public:
    TAncoragem(QWidget* controle, unsigned ancoras, QSize paiDesenhado)
        : QObject(controle),
          controle_(controle),
          ancoras_(ancoras),
          desenhado_(controle->geometry()),
          aplicado_(desenhado_),
          paiDesenhado_(paiDesenhado),
          paiVisto_(paiDesenhado) {
        controle->installEventFilter(this);
        Vigiar(controle->parentWidget());
    }

    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (alvo == controle_ && evento->type() == QEvent::ParentChange)
            Vigiar(controle_->parentWidget());
        else if (alvo == pai_.data() && evento->type() == QEvent::Resize)
            Aplicar(pai_->size());
        return false;
    }

  private:
    void Vigiar(QWidget* pai) {
        if (pai_) pai_->removeEventFilter(this);
        pai_ = pai;
        if (pai_) pai_->installEventFilter(this);
    }

    void Aplicar(QSize pai) {
        // A control its window moved or sized since (a label fitted to a new
        // text) keeps that as its design, in the parent as it was then.
        if (controle_->geometry() != aplicado_) {
            desenhado_ = controle_->geometry();
            paiDesenhado_ = paiVisto_;
        }
        paiVisto_ = pai;
        aplicado_ = GeometriaAncorada(desenhado_, ancoras_, paiDesenhado_, pai);
        controle_->setGeometry(aplicado_);
    }

    QWidget* controle_;
    unsigned ancoras_;
    QRect desenhado_;
    QRect aplicado_;
    QSize paiDesenhado_;
    QSize paiVisto_;
    QPointer<QWidget> pai_;
};

// A column that takes what the other columns leave of the list's row.
class TColunaExpansivel : public QObject {
  public:
    TColunaExpansivel(QAbstractItemView& lista, QHeaderView& cabecalho, int coluna, int minimo)
        : QObject(&cabecalho), lista_(lista), cabecalho_(cabecalho), coluna_(coluna), minimo_(minimo) {
        lista.viewport()->installEventFilter(this);
        lista.installEventFilter(this);
        connect(&cabecalho, &QHeaderView::sectionResized, this, [this](int c, int, int) {
            if (c != coluna_) Ajustar();
        });
        Ajustar();
    }

    bool eventFilter(QObject*, QEvent* evento) override {
        // Once the list has settled: its scroll bars come and go as the
        // columns change, and the viewport with them.
        if (evento->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { Ajustar(); });
        return false;
    }

  private:
    void Ajustar() {
        if (coluna_ < 0 || coluna_ >= cabecalho_.count()) return;
        int outras = 0;
        for (int c = 0; c < cabecalho_.count(); ++c)
            if (c != coluna_ && !cabecalho_.isSectionHidden(c)) outras += cabecalho_.sectionSize(c);
        const int w = std::max(minimo_, lista_.viewport()->width() - outras);
        if (cabecalho_.sectionSize(coluna_) != w) cabecalho_.resizeSection(coluna_, w);
    }

    QAbstractItemView& lista_;
    QHeaderView& cabecalho_;
    int coluna_;
    int minimo_;
};

}  // namespace

QRect GeometriaAncorada(const QRect& desenhado, unsigned ancoras, QSize paiDesenhado, QSize pai) {
    const int dw = pai.width() - paiDesenhado.width();
    const int dh = pai.height() - paiDesenhado.height();
    int x = desenhado.x();
    int y = desenhado.y();
    int w = desenhado.width();
    int h = desenhado.height();
    if ((ancoras & akDireita) && (ancoras & akEsquerda))
        w += dw;
    else if (ancoras & akDireita)
        x += dw;
    if ((ancoras & akBase) && (ancoras & akTopo))
        h += dh;
    else if (ancoras & akBase)
        y += dh;
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

void Ancorar(QWidget* controle, unsigned ancoras, QSize paiDesenhado) {
    if (!controle) return;
    if (!paiDesenhado.isValid() && controle->parentWidget()) paiDesenhado = controle->parentWidget()->size();
    new TAncoragem(controle, ancoras, paiDesenhado);
}

QSize TamanhoInicial(QSize desenhado, QSize livre) {
    if (livre.isEmpty()) return desenhado;
    return desenhado.boundedTo(livre);
}

QMargins MolduraPresumida() {
    return QMargins(8, 32, 8, 8);
}

QRect AreaLivre(const QWidget& janela) {
    // A dialog shows on its owner's screen, inside the same kind of frame.
    const QWidget* dono = janela.parentWidget() ? janela.parentWidget()->window() : nullptr;
    QScreen* tela = dono ? dono->screen() : janela.screen();
    if (!tela) tela = QGuiApplication::primaryScreen();
    if (!tela) return QRect();
    // The owner's frame tells what the window manager draws, but a maximised
    // owner has no borders: each side takes the larger of the two.
    QMargins moldura = MolduraPresumida();
    if (dono && dono->windowHandle()) {
        const QMargins m = dono->windowHandle()->frameMargins();
        moldura = QMargins(std::max(moldura.left(), m.left()), std::max(moldura.top(), m.top()),
                           std::max(moldura.right(), m.right()), std::max(moldura.bottom(), m.bottom()));
    }
    return tela->availableGeometry().marginsRemoved(moldura);
}

QScrollArea* EnvolverEmRolagem(QWidget& janela, QSize minimo) {
    const QList<QWidget*> filhos = janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    auto* pagina = new QWidget;
    pagina->resize(janela.size());
    QLayout* layout = janela.layout();
    if (layout) {
        // The layout takes its controls along to the page.
        pagina->setLayout(layout);
    } else if (!minimo.isValid()) {
        minimo = janela.size();
    }
    for (QWidget* filho : filhos) {
        // Menus and dialogs owned by the window are windows of their own.
        if (filho->isWindow() || filho->parentWidget() != &janela) continue;
        const bool oculto = filho->isHidden() && filho->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QRect geometria = filho->geometry();
        filho->setParent(pagina);
        filho->setGeometry(geometria);
        filho->setVisible(!oculto);
    }
    if (minimo.isValid()) pagina->setMinimumSize(minimo);

    auto* rolagem = new QScrollArea(&janela);
    rolagem->setObjectName(QStringLiteral("RolagemDaJanela"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(pagina);
    auto* raiz = new QVBoxLayout(&janela);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(rolagem);
    return rolagem;
}

QScrollArea* AjustarATela(QWidget& janela, QSize desenhado, QSize minimo) {
    janela.setMinimumSize(0, 0);
    janela.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!janela.layout()) janela.resize(desenhado);
    QScrollArea* rolagem = EnvolverEmRolagem(janela, minimo);
    janela.resize(TamanhoInicial(desenhado, AreaLivre(janela).size()));
    return rolagem;
}

void AlargarNaTela(QWidget& janela, int largura) {
    const int limite = AreaLivre(janela).width();
    const int w = limite > 0 ? std::min(largura, limite) : largura;
    if (janela.width() < w) janela.resize(w, janela.height());
    janela.setMinimumWidth(limite > 0 ? std::min(janela.width(), limite) : janela.width());
}

QSize TamanhoNaAreaMdi(const QWidget& filha, QSize desenhado) {
    const auto* moldura = qobject_cast<const QMdiSubWindow*>(filha.parentWidget());
    if (!moldura || !moldura->mdiArea()) return desenhado;
    const QStyle* estilo = moldura->style();
    const int titulo = estilo->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, moldura);
    const int borda = estilo->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, moldura);
    // Cascading moves each further child right and down by up to a title
    // bar's height: the last one must still end inside the area.
    const int outras = std::max(0, static_cast<int>(moldura->mdiArea()->subWindowList().size()) - 1);
    const QSize cliente = moldura->mdiArea()->viewport()->size() - QSize(2 * borda, titulo + borda) -
                          QSize(outras * titulo, outras * titulo);
    return TamanhoInicial(desenhado, cliente);
}

int LarguraParaTexto(const QPushButton& botao, int desenhada) {
    return std::max(desenhada, botao.sizeHint().width());
}

void ExpandirColuna(QAbstractItemView& lista, QHeaderView& cabecalho, int coluna, int minimo) {
    new TColunaExpansivel(lista, cabecalho, coluna, minimo);
}

}  // namespace quenvar
