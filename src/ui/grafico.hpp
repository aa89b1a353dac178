#pragma once
// The wealth-evolution chart of the taxpayer window: assets, debts and net
// wealth over the base years of the series, with the years without data
// drawn as gaps, never as zero. It holds only the data it was given and paints
// everything on each paint.

#include <QString>
#include <QWidget>
#include <string>

#include "ui/desenho.hpp"
#include "ui/grafico_logica.hpp"

class QFontMetrics;
class QPainter;

namespace quenvar {

class TGraficoEvolucao : public QWidget {
    Q_OBJECT
  public:
    explicit TGraficoEvolucao(QWidget* dono = nullptr);

    // Copies the palette, the points and the title, then asks for a repaint.
    void DefinirDados(const TPaleta& paleta, const TSerieGrafico& pontos, const std::string& titulo);
    // Paints the chart into rect.
    static void Desenhar(QPainter& pintor, const QRect& rect, const TPaleta& paleta,
                         const std::string& titulo, const TSerieGrafico& pontos);
    // The net-wealth change caption; empty when it cannot be told.
    static std::string TextoVariacao(const TSerieGrafico& pontos) { return TextoVariacaoPatrimonio(pontos); }

    // Where the change caption goes: beside the title when it leaves 16 px
    // clear of it, else at the end of the legend row, elided to the room
    // there; an empty Texto when no room is left.
    struct TPosicaoLegenda {
        QString Texto;
        int DeslocamentoY = 0;  // top of the text below the chart's top
    };
    static TPosicaoLegenda PosicionarVariacao(const QFontMetrics& metricas, const QString& texto, int direita,
                                              int fimTitulo, int fimLegenda);

    const TSerieGrafico& Pontos() const { return pontos_; }
    const std::string& Titulo() const { return titulo_; }

  protected:
    // The paint handler: Desenhar over the client rectangle.
    void paintEvent(QPaintEvent* evento) override;

  private:
    TPaleta paleta_;
    TSerieGrafico pontos_;
    std::string titulo_;
};

}  // namespace quenvar
