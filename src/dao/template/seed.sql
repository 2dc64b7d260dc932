-- The rows every new dataset starts with.

INSERT INTO CONTROL (CFFullName, CFBusinessName, CFDataVerNo, CFVerNo, CFYQDataSourceLastWritten,
    CFYQDataSourceLocation, CFYQDataSource, CFYQCreatedDate, CFYQLastRefreshDate, CFYQUID,
    CFDemoDataNoIs012IsYes, CFDemoSignOn, CFArchive, CFThisYE, CFLastYE, CFPreviousYEDates,
    CFViewModes, CFCurrency, CFLabelParams, CFSOPName, CFFMParams, CFBMParams, CFLerapsFlag,
    CFScheduleParams, CFFertHead01, CFFertHead02, CFFertHead03, CFFertHead04, CFFertHead05,
    CFFertHead06, CFFertHead07, CFFertHead08, CFFertHead09, CFFertHead10, CFCDName,
    CFOrderStatusText, CFOrderStatusDefaultRange, CFDepMonthly, CFDepNom, CFNextStockID, CFNextInv,
    CFNextUoMNo, CFNextSLGNo, CFNextGroupUsageNo, CFMRecDefault, CFDefMRO)
VALUES ('New Herd', 'New Herd', '11.4.051', '11.4.051', NULL,
    '', '', NULL, NULL, '',
    0, NULL, 0, '2026-12-31', '2025-12-31', '',
    'False,False,False', '£,2', '0,0,0,0,0,0,0,0,0,False', '', '0', 'False', 0,
    'False,False,False,False,False,False', 'Heat', 'Service', 'PD', 'Calved', 'Dry', 'Abort',
    'Cull', 'Whites', 'Implant', 'Other', 'Retail',
    'Open|Open|Part Delivered|Part Delivered|Delivered|Delivered|Cancelled|Cancelled',
    '0|30|31|60|61|90|91|180|181|365', 0, '', 1000, 1,
    10, 10, 1, '2,1', 0);

-- The home farm and the VAT office.
INSERT INTO Customers (NAID, NARecType, NABusName, NAMAFFHold, NAName, NAAdd1, NACountryCode,
    NAOrganic, NASeq, NAComment, NADispName)
VALUES (1, '^', 'HOME FARM', '', '', '', 'E', '', 'HOME FARM', '||', 'HOME FARM'),
       (2, 'V', 'VAT OFFICE', '', '', '', 'E', '', 'VAT OFFICE', '', 'VAT OFFICE');

-- Groups: the named diary groups, the default group of the dairy herd and the stock locations.
INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt, SLGNAID, SLGCC, SLGRevNom)
VALUES (1, 'NR', 'PAYROLL', 0, 0, '', ''),
       (2, 'NR', 'LEDGER', 0, 0, '', ''),
       (3, 'NR', 'BIRTHDAYS', 0, 0, '', ''),
       (4, 'NR', 'VEYRO Info', 0, 0, '', ''),
       (5, 'B1', 'MAIN HERD', -1, 1, '', ''),
-- One stock location for each stocked item type.
       (6, 'ZI', 'SEMEN STORE', -1, 0, '', ''),
       (7, 'ZM', 'MEDICINE STORE', -1, 0, '', ''),
       (8, 'ZG', 'FEED STORE', -1, 0, '', '');

INSERT INTO StockTypes (STType, STName, STBNoFlag, STAssetNom, STCC, STNAID, STRevNom, STTradNom,
    STStkFlag, STUseType)
VALUES ('B1', 'Dairy Cows', 0, '110', '', 1, '4010', '5010', -1, 'L'),
       ('ZI', 'Semen', 0, '', '', 0, '', '5210', -1, 'D'),
       ('ZZ', 'Events', 0, '', '', 0, '', '', 0, 'D'),
       ('ZM', 'Medicines', 0, '', '', 0, '', '5220', -1, 'D'),
       ('ZG', 'Group Feeds', 0, '', '', 0, '', '5230', -1, 'D'),
       ('ZR', 'Revenue', 0, '', '', 0, '', '4020', 0, 'D');

INSERT INTO NominalCodes (NomType, NomNo, NomStkType, NomDepType, NomDepRate)
VALUES ('A', 110, 'B1', '', 0),
       ('R', 4010, 'B1', '', 0),
       ('E', 5010, 'B1', '', 0);

INSERT INTO LDTypes (LDSType, LDSCode, LDSNoUsed)
VALUES ('L', 'A', 0), ('L', 'B', 1), ('L', 'D', 0), ('L', 'F', 0), ('L', 'G', 0),
       ('L', 'O', 0), ('L', 'P', 0), ('L', 'S', 0), ('L', 'V', 0), ('L', 'M', 0);

INSERT INTO Sex (Sex, SexAT, SexReal, SexDesc)
VALUES ('F', 'B', 'F', 'Female'),
       ('H', 'B', 'F', 'Heifer'),
       ('M', 'B', 'M', 'Male'),
       ('B', 'B', 'M', 'Bull'),
       ('S', 'B', 'M', 'Steer');

INSERT INTO Breed (BrdCode, BrdJVREqu, BrdLiveType, BrdShortCode)
VALUES ('HO', 1, 'B', 'HOL'), ('FR', 2, 'B', 'FRI'), ('JE', 3, 'B', 'JER'), ('AY', 4, 'B', 'AYR'),
       ('GU', 5, 'B', 'GUE'), ('BS', 6, 'B', 'BSW'), ('MO', 7, 'B', 'MON'), ('SH', 8, 'B', 'SHO'),
       ('NR', 9, 'B', 'NOR'), ('SR', 10, 'B', 'SRE'), ('LI', 11, 'B', 'LIM'), ('CH', 12, 'B', 'CHA'),
       ('AA', 13, 'B', 'ANG'), ('HE', 14, 'B', 'HER'), ('SM', 15, 'B', 'SIM'), ('BB', 16, 'B', 'BBL'),
       ('XB', 99, 'B', 'XBR');

INSERT INTO UoM (UoMNo, UoMCode, UoU)
VALUES (1, 'EACH', 'EACH'), (2, 'KG', 'KG'), (3, 'LTR', 'LTR');

-- Built-in event items, one per fixed code, usable by every stock family. Their descriptions
-- are the event names that event files use.
WITH items(id, code, descr) AS (VALUES (1, 'B', 'CALVED'), (2, 'D', 'DRIED OFF'), (3, 'V', 'WEIGHED'), (4, 'F', 'FOSTERED'),
    (5, 'U', 'EMBRYO IMPLANT'), (6, 'R', 'SERVED'), (7, '2', 'CHECKED'), (8, 'Y', 'AGED'),
    (9, 'T', 'RETAGGED'), (10, 'Z', 'MASTITIS'), (11, 'L', 'LAME'),
    (12, '4', 'LEG ABRASION CHECK'), (13, 'O', 'CULL'), (14, 'H', 'HEAT'), (15, 'P', 'PD'),
    (16, 'A', 'ABORTED'), (17, 'W', 'WHITES'), (18, 'Q', 'CONDITION SCORE'),
    (19, '1', 'LOCOMOTION SCORE'), (20, '@', 'ESTIMATE'), (21, '', 'GRAZING POLICY'))
INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSQtyFlag, DSUserRef, DSDesc, DSGroup, DSFixed,
    DSLTypeUse, DSUseUoM, DSPurchUoM, DSUoMConv, DSActionDays, DSMilkQDays, DSMeatQDays, DSCost,
    DSUseQty, DSYSStkQty, DSYSStkValue, DSAddInfo1, DSAddInfo2, DSFepaFlag, DSASV, DSLerapsMaxDose,
    DSLerapsRating, DSBNoFlag, DSTradNom, DSRetailPrice, DSDiscount, DSCC, DSChkInterval,
    DSVetChkInterval, DSWeightKg, DSMaxOrderQty, DSVMNo, DSCostPrice)
SELECT id, 'ZZ', 0, 0, '', descr, 0, code, 'ABDFGOPSVM', 1, 1, 1, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, '', 0, 0, '', 0,
    0, 0, 0, '', 0
FROM items;

INSERT INTO YearEnds (YEDate)
VALUES ('2019-12-31'), ('2020-12-31'), ('2021-12-31'), ('2022-12-31'), ('2023-12-31'),
       ('2024-12-31'), ('2025-12-31'), ('2026-12-31');

-- The template's own layout version; later layout changes are conversion steps from it.
PRAGMA user_version = 1;
