#pragma once
// The flat, read-only list grid of the list windows: one row per object that
// the owning window keeps alive; the grid holds only pointers to them, typed by
// the row's class, and asks the owner, through three callbacks, for a cell's
// text, a chip's colour and an icon's index. It paints rows in the palette's
// colours (selection, a softer tint under the mouse), draws chip cells with
// the drawing kit and shows an explanatory text over an empty grid.

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/desenho.hpp"

namespace quenvar {

enum class TTipoColuna { tcTexto, tcIcone, tcChip };

struct TColunaGrade {
    std::string Titulo;
    std::string Exemplo;  // a sample cell text whose width sizes the column
    TTipoColuna Tipo = TTipoColuna::tcTexto;
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    bool Expande = false;  // takes the remaining width (only the first such column)
};

class TGradeBase;

// Sizes each column of a report list to its title or its widest cell, plus
// `margens`, so that a list whose designed widths exceed its window shows
// every column without cutting one. `largura` measures a cell's text where
// the list draws it otherwise than as plain text in its font (a chip).
void AjustarColunasAoConteudo(QTreeWidget& lista, int margens,
                              const std::function<int(int coluna, const QString& texto)>& largura = {});

class TMedidorDeTextos;

// The same sizing for a list whose cells are measured as they are made,
// before the list holds them: each column as wide as its title or the widest
// text measured for it, plus `margens`.
class TLargurasDasColunas {
  public:
    explicit TLargurasDasColunas(const QTreeWidget& lista);
    ~TLargurasDasColunas();
    void Medir(int coluna, QStringView texto);
    void Aplicar(QTreeWidget& lista, int margens) const;

  private:
    std::unique_ptr<TMedidorDeTextos> medidor_;
    std::vector<int> larguras_;
};

// The table behind the view: as many rows as the grid's node count.
class TModeloGrade : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TModeloGrade(TGradeBase& grade);
    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    void Redefinir();

  private:
    TGradeBase& grade_;
};

// Everything of the grid that does not depend on the row's class: columns,
// nodes, selection, colours and painting. A node reaches its row only through
// the typed grid below.
class TGradeBase : public QTreeView {
    Q_OBJECT
  public:
    explicit TGradeBase(QWidget* dono = nullptr);
    ~TGradeBase() override;

    TPaleta Paleta;
    std::vector<TTipoColuna> Tipos;
    std::string TextoVazio;  // drawn over an empty grid; empty: nothing
    // The images of icon cells, by index.
    std::vector<QPixmap> Imagens;

    void DefinirColunas(const std::vector<TColunaGrade>& colunas);
    // Empties the rows and removes every node.
    void Limpar();
    // The node count becomes the number of rows.
    void Recarregar();
    int NumeroDeNos() const { return nos_; }
    const std::vector<TColunaGrade>& Colunas() const { return colunas_; }
    // Whether node `no` has a row (a node beyond the rows, before a reload, has none).
    bool TemLinha(int no) const { return no >= 0 && no < QuantidadeDeLinhas(); }
    // The node of the first selected row, else the current node's; -1 when
    // neither has a row.
    int NoSelecionado() const;
    void AplicarTema();

    TTipoColuna TipoDaColuna(int coluna) const;
    // The owner's text of a cell; empty for a node without a row.
    std::string TextoDaCelula(int no, int coluna) const;
    // The owner's chip colour of a cell; invalid (no pill) without a row or a callback.
    QColor CorDoChip(int no, int coluna) const;
    // The owner's image index of an icon cell; -1 without a row or a callback.
    int ImagemDoNo(int no, bool estado) const;
    // Selecao for a selected node, a 45 % blend towards it for the node under
    // the mouse, Superficie otherwise.
    QColor CorDaLinha(int no) const;
    int LarguraDaColuna(const TColunaGrade& coluna) const;
    // The node under the mouse (-1 for none); set by mouse moves.
    int LinhaQuente() const { return quente_; }
    void DefinirLinhaQuente(int no);
    // Whether a cell's text does not fit its column and is drawn cut.
    bool TextoCortado(int coluna, const QString& texto) const;
    // The width of the icon images (16 when there are none).
    int LarguraImagem() const;

  protected:
    // What the typed grid answers for its rows; `no` always has a row.
    virtual int QuantidadeDeLinhas() const = 0;
    virtual void EsquecerLinhas() = 0;
    virtual std::string TextoDaLinha(int no, int coluna) const = 0;
    virtual QColor CorDoChipDaLinha(int no, int coluna) const = 0;
    virtual int ImagemDaLinha(int no, bool estado) const = 0;

    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

  private:
    // The expanding column takes the width that the others leave in the
    // viewport, never less than its own minimum.
    void AjustarColunaExpansivel();
    // Keeps a column the user resized at or above its minimum width.
    void AoRedimensionarColuna(int coluna, int novaLargura);

    std::vector<TColunaGrade> colunas_;
    TModeloGrade* modelo_ = nullptr;
    int nos_ = 0;
    int quente_ = -1;
    std::vector<int> minimos_;  // each column's minimum width, by index
    int expande_ = -1;          // the expanding column; -1: automatic resizing off
    bool ajustando_ = false;    // a width set by the grid itself, not by the user
};

// The grid over rows of class T.
template <class T>
class TGradeQuenvar : public TGradeBase {
  public:
    using TGradeBase::TGradeBase;

    std::vector<const T*> Linhas;  // display order; not owned
    // The owner's cell text.
    std::function<std::string(const T& linha, int coluna)> OnTextoDaCelula;
    // The owner's chip colour; an invalid QColor means the cell has no pill.
    std::function<QColor(const T& linha, int coluna)> OnCorDoChip;
    // The owner's image index for an icon cell (estado: the state image is asked).
    std::function<int(const T& linha, bool estado)> OnImagem;

    // Appends a row, which the owner keeps alive while the grid shows it; the
    // view changes only at Recarregar.
    void Adicionar(const T& linha) { Linhas.push_back(&linha); }
    // The row of node `no`, or nullptr when there is none.
    const T* ObjetoDoNo(int no) const { return TemLinha(no) ? Linhas[static_cast<size_t>(no)] : nullptr; }
    // The row of the selected node, else of the current one; nullptr when none.
    const T* ObjetoSelecionado() const { return ObjetoDoNo(NoSelecionado()); }

  protected:
    int QuantidadeDeLinhas() const override { return static_cast<int>(Linhas.size()); }
    void EsquecerLinhas() override { Linhas.clear(); }
    std::string TextoDaLinha(int no, int coluna) const override {
        return OnTextoDaCelula ? OnTextoDaCelula(*ObjetoDoNo(no), coluna) : std::string();
    }
    QColor CorDoChipDaLinha(int no, int coluna) const override {
        return OnCorDoChip ? OnCorDoChip(*ObjetoDoNo(no), coluna) : QColor();
    }
    int ImagemDaLinha(int no, bool estado) const override {
        return OnImagem ? OnImagem(*ObjetoDoNo(no), estado) : -1;
    }
};

}  // namespace quenvar
