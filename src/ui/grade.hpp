#pragma once
// The flat, read-only list grid of the list windows: one row per object that
// the owning window keeps alive; the grid holds only pointers to them and asks
// the owner, through three callbacks, for a cell's text, a chip's colour and an
// icon's index. It paints rows in the palette's colours (selection, a softer
// tint under the mouse), draws chip cells with the drawing kit and shows an
// explanatory text over an empty grid.

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QTreeView>
#include <functional>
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

class TGradeQuenvar;

// The table behind the view: as many rows as the grid's node count.
class TModeloGrade : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TModeloGrade(TGradeQuenvar& grade);
    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    void Redefinir();

  private:
    TGradeQuenvar& grade_;
};

class TGradeQuenvar : public QTreeView {
    Q_OBJECT
  public:
    explicit TGradeQuenvar(QWidget* dono = nullptr);
    ~TGradeQuenvar() override;

    TPaleta Paleta;
    std::vector<void*> Linhas;  // display order; not owned
    std::vector<TTipoColuna> Tipos;
    std::string TextoVazio;  // drawn over an empty grid; empty: nothing
    // The owner's cell text.
    std::function<std::string(void* obj, int coluna)> OnTextoDaCelula;
    // The owner's chip colour; an invalid QColor means the cell has no pill.
    std::function<QColor(void* obj, int coluna)> OnCorDoChip;
    // The owner's image index for an icon cell (estado: the state image is asked).
    std::function<int(void* obj, bool estado)> OnImagem;
    // The images of icon cells, by index.
    std::vector<QPixmap> Imagens;

    void DefinirColunas(const std::vector<TColunaGrade>& colunas);
    // Empties Linhas and removes every node.
    void Limpar();
    // Appends a row; the view changes only at Recarregar.
    void Adicionar(void* obj);
    // The node count becomes the number of rows.
    void Recarregar();
    int NumeroDeNos() const { return nos_; }
    const std::vector<TColunaGrade>& Colunas() const { return colunas_; }
    // The row of node `no`, or nullptr when there is none.
    void* ObjetoDoNo(int no) const;
    // The row of the selected node, else of the current one; nullptr when none.
    void* ObjetoSelecionado() const;
    template <class T>
    T* Selecionado() const {
        return static_cast<T*>(ObjetoSelecionado());
    }
    void AplicarTema();

    TTipoColuna TipoDaColuna(int coluna) const;
    std::string TextoDaCelula(int no, int coluna) const;
    // Selecao for a selected node, a 45 % blend towards it for the node under
    // the mouse, Superficie otherwise.
    QColor CorDaLinha(int no) const;
    int LarguraDaColuna(const TColunaGrade& coluna) const;
    // The node under the mouse (-1 for none); set by mouse moves.
    int LinhaQuente() const { return quente_; }
    void DefinirLinhaQuente(int no);
    // The width of the icon images (16 when there are none).
    int LarguraImagem() const;

  protected:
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

}  // namespace quenvar
