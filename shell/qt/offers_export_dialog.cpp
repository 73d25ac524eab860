// SPDX-License-Identifier: GPL-3.0-or-later
#include "offers_export_dialog.h"

#include "platform/program_paths.h"
#include "qt_text.h"
#include "shell/offer_export.h"

#include <QDir>
#include <QSaveFile>

void ExportOffers(IDesktop* desktop, QWidget* window, const SearchController& controller, const QString& resultFile)
{
    // The page names the record by its airline page's address.
    const std::string pagePath = PathFromFileUrl(resultFile.toStdString());
    const CFarewiseInfo* record = nullptr;
    for (const auto& r : controller.StartedSearches())
        if (r->m_strResultFile == pagePath)
            record = r.get();
    if (!record) {
        desktop->Message(window, QStringLiteral("提示"),
            QStringLiteral("这个日期的搜索结果已清除，请重新搜索后再导出。"), IDesktop::Buttons::Ok);
        return;
    }
    const QString suggested = QDir::home().filePath(
        QStringFromGbk(record->m_strDepCode + "_" + record->m_strArrCode + "_" + record->m_strDate)
        + QStringLiteral(".csv"));
    QString path = desktop->ChooseSaveFile(
        window, QStringLiteral("导出报价"), suggested, QStringLiteral("CSV 表格 (*.csv);;JSON (*.json)"));
    if (path.isEmpty())
        return;
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    if (!json && !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    const std::string bytes = json ? OffersJsonFile(*record) : OffersCsvFile(*record);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit()) {
        desktop->Message(window, QStringLiteral("导出失败"),
            QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()), IDesktop::Buttons::Ok);
    }
}
