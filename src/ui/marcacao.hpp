#pragma once
// The small modal dialog "Nova marcacao" in which the user writes a manual
// pending item for one declaration: what is missing (required), a detail, its
// severity, an optional deadline and the person responsible. It only collects
// and validates the input; the caller reads the values after an accepted run
// and stores the marking itself.

#include <QDialog>
#include <memory>
#include <string>

#include "domain/tipos.hpp"
#include "ui/desenho.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quenvar {

// The severity of an item of the severity list: 0 impeditive, 1 attention,
// 2 information; no item (or any other index) counts as attention.
TSeveridade SeveridadeDoItem(int indice);

class TFormMarcacao : public QDialog {
    Q_OBJECT
  public:
    // ajuda is the bold help line naming the declarant and the year.
    explicit TFormMarcacao(const std::string& ajuda, QWidget* dono = nullptr);
    ~TFormMarcacao() override;

    // The dialog with its help line, owned by the caller.
    static std::unique_ptr<TFormMarcacao> Criar(QWidget* dono, const std::string& ajuda);

    // The values, read by the caller after an accepted run. Texts lose the
    // characters of code 32 or less at both ends; the detail's lines are
    // joined with "\r\n".
    std::string Titulo() const;
    std::string Detalhe() const;
    std::string Responsavel() const;
    TSeveridade Severidade() const;
    // Informed only for a valid "dd/mm/yyyy" date from 2000 to 2100; a blank
    // text gives an absent deadline.
    void Prazo(TDataHora& prazo) const;

    // Controls, named as in the designed layout.
    QLabel* LblAjuda = nullptr;
    QLabel* LblTitulo = nullptr;
    QLineEdit* EdTitulo = nullptr;
    QLabel* LblDetalhe = nullptr;
    QPlainTextEdit* MemoDetalhe = nullptr;
    QLabel* LblSeveridade = nullptr;
    QComboBox* CbSeveridade = nullptr;
    QLabel* LblPrazo = nullptr;
    QLineEdit* EdPrazo = nullptr;
    QLabel* LblResponsavel = nullptr;
    QLineEdit* EdResponsavel = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancelar = nullptr;

    TPaleta Paleta;

  public slots:
    // "Criar": accepts only with a title and a deadline that is blank or a
    // valid date; otherwise says what is wrong and keeps the dialog open.
    void AoConfirmar();

  private:
    void ConstruirLayout();
    void AplicarAparencia();
};

}  // namespace quenvar
