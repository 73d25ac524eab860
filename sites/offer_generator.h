// SPDX-License-Identifier: GPL-3.0-or-later
// The flights and fares every simulated booking site shows. They come from the
// built-in timetable and fare table, so a search finds the flights the
// timetable lists for the route, and they depend on nothing but the query and
// the simulator's today: a page reloaded shows the same prices. How the fares
// move with the day is the fare model's (fare_model.h).
#pragma once
#include "records/city_table.h"
#include "records/timetable.h"

#include <string>
#include <string_view>
#include <vector>

// One bookable cabin of a flight.
struct CGeneratedFare {
    std::string m_strCabin; // booking class letter: F, Y, B, H, K, ...
    bool m_bFirst = false; // first class (priced above the full economy fare)
    int m_nPercent = 100; // share of the full economy fare: 100 is Y, 75 is "7.5折", 43 "4.3折"
    int m_nPrice = 0; // whole yuan, a multiple of 10: the full fare times m_nPercent, rounded
    int m_nSeats = 9; // seats left, 1 ... 9 (9 meaning "plenty")
};

// One flight that operates on the asked day. Texts are GBK.
struct CGeneratedFlight {
    std::string m_strFlightNo; // "MU5101"
    std::string m_strAirlineCode; // "MU"
    std::string m_strNumber; // "5101"
    std::string m_strCompany; // "东方航空"
    std::string m_strDepAirport; // the timetable's airport names
    std::string m_strArrAirport;
    std::string m_strDepCity; // the city table's city of each airport, e.g. "北京"
    std::string m_strArrCity;
    std::string m_strDepCode; // airport codes, e.g. "PEK", "SHA"
    std::string m_strArrCode;
    std::string m_strDepTime; // "07:00"
    std::string m_strArrTime;
    std::string m_strPlaneType; // aircraft code, e.g. "738"
    std::string m_strDate; // "2009-06-27"
    int m_nFullPrice = 0; // the route's full economy fare (Y)
    // Every cabin on sale, dearest first; never empty.
    std::vector<CGeneratedFare> m_listFares;

    const CGeneratedFare& Cheapest() const { return m_listFares.back(); }
};

struct COfferQuery {
    // Airport codes, or a city code: "BJS" stands for every Beijing airport.
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate; // "2009-06-27" (one-digit month and day are read too)
    // Only this airline's flights ("东方航空"); empty for every airline.
    std::string m_strCompany;
    // Sites that sell Shanghai as one city read "SHA" as both Hongqiao and Pudong.
    bool m_bMergeShanghai = false;
    // Sites that sell every city as one (the agents) read a city's main
    // airport as all of its airports: "CTU" is 双流 and 天府 alike.
    bool m_bWholeCity = false;
};

class COfferGenerator {
public:
    // Over the built-in timetable, fare table and city table.
    COfferGenerator();
    // Over the given tables (tests).
    COfferGenerator(const TimetableList& timetable, const TimetableList& fares);
    // Rows point into the tables it holds.
    COfferGenerator(const COfferGenerator&) = delete;
    COfferGenerator& operator=(const COfferGenerator&) = delete;

    // The flights of the query that operate on its date, ordered by departure
    // time and flight number, each at its airline's own fares; empty for a
    // date that cannot be read.
    std::vector<CGeneratedFlight> FindFlights(const COfferQuery& query) const;
    // The same flights as an agent sells them: the cheapest discount a little
    // above or below the airline's own, by the agent's level and a rule fixed
    // per agent, flight and day. The full fare and first class stay the airline's.
    std::vector<CGeneratedFlight> FindAgentFlights(const COfferQuery& query, std::string_view agent) const;

    // The day fares count their days ahead from: the one set, else the
    // system's local date at the time of asking.
    long Today() const;
    // Pins today (tests, `--today`); set before the generator is shared.
    void SetToday(long dayNumber) { m_nToday = dayNumber; }

    // The airport code of a timetable airport name; "" when the city table has none.
    std::string AirportCode(std::string_view airportName) const;

    // Day number (days since 1970-01-01) of a "Y-M-D" date; false when it is no date.
    static bool ParseDate(std::string_view date, long* dayNumber);
    // 1 for Monday ... 7 for Sunday.
    static int Weekday(long dayNumber);
    // Whether a timetable days field lets the flight operate on that day.
    static bool OperatesOn(std::string_view days, std::string_view flightNo, long dayNumber);

private:
    struct Row {
        const CAirlineStaticInfo* pInfo;
        std::string strDepCode;
        std::string strArrCode;
        std::string strDepCity;
        std::string strArrCity;
    };
    void Index();
    int FullFare(const Row& row) const;

    static constexpr long kClockToday = -1000000000L;
    long m_nToday = kClockToday;

    TimetableList m_listTimetable;
    TimetableList m_listFares;
    CityList m_listCities;
    std::vector<Row> m_listRows;
};
