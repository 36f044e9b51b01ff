#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace tarnwick {

class Dialogs;
class TForm1;

// The About box: picture, product name, major version, credit and home-page link. Made
// once, hidden, after the main window, and shown modally as often as the user asks; the
// version text is worked out once, when the box is made.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // Form1 supplies the version number; dialogs opens the home page. Both must outlive
    // the box.
    TAboutBox(const TForm1& Form1, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TAboutBox() override;

    void FormCreate();
    // Opens the home page in the browser; the box stays open.
    void Label1Click();
    void OKButtonClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The link in the palette's link colour, made readable on the box where it is not.
    void ColourLink();

    std::unique_ptr<Ui::TAboutBox> ui_;
    const TForm1& form1_;
    Dialogs& dialogs_;
};

} // namespace tarnwick
