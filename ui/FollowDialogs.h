#pragma once
// The two questions of following a calendar: its address and name, and a
// login when its server asks for one.

#include <QDialog>

class QLineEdit;
class QPushButton;

class FollowAddressDialog : public QDialog {
    Q_OBJECT

  public:
    explicit FollowAddressDialog(const QString& address, QWidget* parent = nullptr);
    QString address() const;
    QString name() const;

  private:
    QLineEdit* address_;
    QLineEdit* name_;
    QPushButton* follow_;
};

class FollowLoginDialog : public QDialog {
    Q_OBJECT

  public:
    // `refused`: the last login given was refused.
    FollowLoginDialog(const QString& calendar, bool refused, QWidget* parent = nullptr);
    QString login() const;
    QString password() const;

  private:
    QLineEdit* login_;
    QLineEdit* password_;
};
