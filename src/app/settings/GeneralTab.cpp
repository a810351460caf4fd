// The general tab. The login switch acts only on the user's click: showing
// the real state never registers again.
#include "settings/GeneralTab.hpp"

#include "platform/LoginItem.hpp"
#include "services/Settings.hpp"
#include "widgets/FormLabel.hpp"
#include "widgets/PickerRow.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/ToggleRow.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Lets the user choose the app's language and whether it opens at login. A language choice is
// stored at once, but takes effect through a relaunch, so the tab compares the choice with the
// language the process started in and offers the relaunch row while they differ. The login switch
// keeps no setting of its own: its state is read from LoginItem, and clicks go there. Both actions
// report failure as an optional error text, shown in a red line that stays hidden otherwise.
QLabel* errorLine(const char* name) {
    auto* label = new TintedLabel({}, Theme::TextStyle::body, "red");
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

GeneralTab::GeneralTab(Settings& settings, AppLanguage::Choice launchLanguage, AppLanguage::Relauncher relaunch,
                       QWidget* parent)
    : QWidget(parent), settings_(settings), relaunch_(std::move(relaunch)), language_(AppLanguage::current(settings)),
      launchLanguage_(launchLanguage) {
    // An empty relauncher means the real one, which is given this executable's path and process
    // id. Passing another lets a caller replace the relaunch.
    if (!relaunch_)
        relaunch_ = [] {
            return AppLanguage::relaunch(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid());
        };
    setObjectName("generalTab");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new SettingsSection(QCoreApplication::translate("Tolvane", "Chung"));
    column->addWidget(section);

    std::vector<PickerRow::Option> options;
    for (AppLanguage::Choice c : AppLanguage::allChoices)
        options.push_back({AppLanguage::label(c), AppLanguage::rawValue(c)});
    languageRow_ =
        new PickerRow(new FormLabel(QCoreApplication::translate("Tolvane", "Ngôn ngữ"),
                                    QCoreApplication::translate("Tolvane", "Mặc định theo ngôn ngữ của máy")),
                      options);
    languageRow_->setObjectName("languageRow");
    languageRow_->setSelection(AppLanguage::rawValue(language_));
    connect(languageRow_, &PickerRow::selected, this, [this](const QVariant& value) {
        // The row carries raw text, so a value that fromRaw does not recognise is ignored instead
        // of being stored.
        if (auto choice = AppLanguage::fromRaw(value.toString())) choose(*choice);
    });
    section->addRow(languageRow_);

    auto* relaunchBox = new QWidget;
    auto* relaunchColumn = new QVBoxLayout(relaunchBox);
    relaunchColumn->setContentsMargins(0, 0, 0, 0);
    auto* relaunchButton = new QPushButton(QCoreApplication::translate("Tolvane", "Mở lại"));
    relaunchButton->setObjectName("relaunchButton");
    relaunchButton->setDefault(true);
    connect(relaunchButton, &QPushButton::clicked, this, &GeneralTab::relaunch);
    relaunchRow_ = new LabeledRow(new TintedLabel(QCoreApplication::translate("Tolvane", "Mở lại app để đổi ngôn ngữ."),
                                                  Theme::TextStyle::body, "secondaryText"),
                                  relaunchButton);
    relaunchRow_->setObjectName("relaunchRow");
    relaunchError_ = errorLine("relaunchError");
    relaunchColumn->addWidget(relaunchRow_);
    relaunchColumn->addWidget(relaunchError_);
    section->addRow(relaunchBox);
    // The stored choice may already differ from the launch language when the tab is built, for
    // instance when it was changed earlier in the same run, so the row can be visible from the
    // start.
    relaunchRow_->setVisible(language_ != launchLanguage_);

    loginRow_ =
        new ToggleRow(new FormLabel(QCoreApplication::translate("Tolvane", "Mở cùng máy"),
                                    QCoreApplication::translate("Tolvane", "Tự mở app khi bạn đăng nhập vào máy")),
                      false);
    loginRow_->setObjectName("launchAtLoginRow");
    connect(loginRow_, &ToggleRow::toggled, this, &GeneralTab::toggleLaunchAtLogin);
    section->addRow(loginRow_);
    loginError_ = errorLine("launchAtLoginError");
    section->addRow(loginError_);
    // The switch is created off as a placeholder; this sets it to the real state.
    showLoginState();
}

void GeneralTab::showLoginState() { loginRow_->setOn(platform::LoginItem::enabled()); }

void GeneralTab::toggleLaunchAtLogin(bool on) {
    namespace LoginItem = platform::LoginItem;
    // An empty optional means success. Enabling registers the executable that is running now.
    const std::optional<std::string> error =
        on ? LoginItem::enable(LoginItem::runningExecutable()) : LoginItem::disable();
    if (!error) {
        loginError_->clear();
        loginError_->hide();
        return;
    }
    loginError_->setText(
        QCoreApplication::translate("Tolvane", "Không đổi được: %1").arg(QString::fromStdString(*error)));
    loginError_->show();
    // The click has already moved the switch, so after a failure it is set again from the real
    // state. The error text stays beside it until a later toggle succeeds.
    showLoginState();
}

void GeneralTab::choose(AppLanguage::Choice choice) {
    language_ = choice;
    settings_.setLanguage(AppLanguage::language(choice));
    // With launch language "vi", choosing "en" shows the row, and going back to "vi" hides it,
    // because the running app already matches.
    relaunchRow_->setVisible(language_ != launchLanguage_);
    // The error line is a separate widget below the row, so it has to be hidden along with it.
    if (language_ == launchLanguage_) relaunchError_->hide();
}

void GeneralTab::relaunch() {
    // A returned text means the relaunch failed: the app keeps running and shows the reason.
    // Quitting comes only after the relauncher reports no error, otherwise the user would be left
    // with no app at all.
    if (const std::optional<QString> error = relaunch_()) {
        relaunchError_->setText(QCoreApplication::translate("Tolvane", "Không mở lại được: %1").arg(*error));
        relaunchError_->show();
        return;
    }
    QCoreApplication::quit();
}

} // namespace tolvane
