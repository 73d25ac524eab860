// SPDX-License-Identifier: GPL-3.0-or-later
#include "offers_export_dialog.h"

#include "platform/program_paths.h"
#include "qt_text.h"
#include "shell/offer_export.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace {

// The offers a page's filters leave, or none when it hides nothing.
std::optional<std::vector<ShownOffer>> ShownOffers(const QString& shownJson)
{
    // A shownJson that is empty or not a JSON object gives an empty object, so "filtered" reads
    // false and every offer is exported.
    const QJsonObject shown = QJsonDocument::fromJson(shownJson.toUtf8()).object();
    if (!shown.value(QStringLiteral("filtered")).toBool())
        return std::nullopt;
    std::vector<ShownOffer> offers;
    for (const QJsonValue& row : shown.value(QStringLiteral("offers")).toArray()) {
        const QJsonArray cells = row.toArray();
        // Rows without exactly three cells are skipped. The cells are cut to 64, 64 and 32
        // characters before they become GBK.
        if (cells.size() == 3)
            offers.push_back({ GbkFromQString(cells[0].toString().left(64)),
                GbkFromQString(cells[1].toString().left(64)), GbkFromQString(cells[2].toString().left(32)) });
    }
    // When "filtered" is true the result is a list even if no row was usable, so the traveller is
    // still asked to choose.
    return offers;
}

} // namespace

void ExportOffers(IDesktop* desktop, QWidget* window, const SearchController& controller, const QString& resultFile,
    const QString& shownJson)
{
    // The page names the record by its airline page's address.
    const std::string pagePath = PathFromFileUrl(resultFile.toStdString());
    // The loop does not stop at a match, so if several records share the page the last one wins.
    const CFarewiseInfo* record = nullptr;
    for (const auto& r : controller.StartedSearches())
        if (r->m_strResultFile == pagePath)
            record = r.get();
    // No started search has this page, for example after the searches were cleared.
    if (!record) {
        desktop->Message(window, QStringLiteral("提示"),
            QStringLiteral("这个日期的搜索结果已清除，请重新搜索后再导出。"), IDesktop::Buttons::Ok);
        return;
    }
    // What the filters leave, unless the traveller wants every offer.
    CFarewiseInfo chosen = *record;
    // The copy of the whole record is replaced only when the traveller picks the shown offers.
    if (const auto shown = ShownOffers(shownJson)) {
        CFarewiseInfo subset = WithOffersShown(*record, *shown);
        const long all = record->m_listTickets.GetCount(), some = subset.m_listTickets.GetCount();
        // Choose answers with the button's index: 0 for the shown offers, 1 for all of them, and a
        // negative value to cancel. For example, 12 shown of 40 gives the buttons "导出显示的 12 个" and
        // "导出全部 40 个".
        const int choice = desktop->Choose(window, QStringLiteral("导出报价"),
            QStringLiteral("筛选条件下显示 %1 个报价，共有 %2 个报价。\n要导出哪些？").arg(some).arg(all),
            { QStringLiteral("导出显示的 %1 个").arg(some), QStringLiteral("导出全部 %1 个").arg(all) });
        if (choice < 0)
            return;
        if (choice == 0)
            chosen = std::move(subset);
    }
    // The suggested name is the departure code, the arrival code and the date joined by
    // underscores, with ".csv", in the home folder.
    const QString suggested = QDir::home().filePath(
        QStringFromGbk(record->m_strDepCode + "_" + record->m_strArrCode + "_" + record->m_strDate)
        + QStringLiteral(".csv"));
    QString path
        = desktop->ChooseSaveFile(window, QStringLiteral("导出 %1 个报价").arg(chosen.m_listTickets.GetCount()),
            suggested, QStringLiteral("CSV 表格 (*.csv);;JSON (*.json)"));
    if (path.isEmpty())
        return;
    // The check ignores case. Any name that does not end in .json or .csv gets ".csv" added, so
    // "offers" becomes "offers.csv" and "offers.txt" becomes "offers.txt.csv".
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    if (!json && !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    const std::string bytes = json ? OffersJsonFile(chosen) : OffersCsvFile(chosen);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    // A failed open, a short write or a failed commit all lead to the same message, which carries
    // the file's error text.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit()) {
        desktop->Message(window, QStringLiteral("导出失败"),
            QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()), IDesktop::Buttons::Ok);
    }
}
