/* Shared types of libcustom: result codes, port masks, the driver request record. */
#ifndef CUSTOM_TYPES_H
#define CUSTOM_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CUSTOM_EXTERN_C extern "C"
#else
#define CUSTOM_EXTERN_C
#endif

/* Marks a name that the library exports; everything else stays hidden. */
#define CUSTOM_API CUSTOM_EXTERN_C __attribute__((visibility("default")))

/* Result of every exported function: 0 for success, otherwise an error code. */
typedef uint32_t custom_ret_t;

enum custom_result {
    CUSTOM_OK = 0,
    CUSTOM_E_FLAG_RANGE = 19,         /* a value that must be 0 or 1 is 2 or more */
    CUSTOM_E_PORT_RANGE = 30,         /* logical port index out of range */
    CUSTOM_E_TRACEROUTE_LOCKED = 52,
    CUSTOM_E_MIGRATION_LOCKED = 53,
    CUSTOM_E_APMANAGER_LOCKED = 54,
    CUSTOM_E_MAC_ZERO = 201,          /* all-zero MAC address */
    CUSTOM_E_FILE_OPEN = 487,         /* store file, directory or tool output cannot be opened */
    CUSTOM_E_HOST_SIGCHLD = 498,      /* the host ignores SIGCHLD: no program started (host.h) */
    CUSTOM_E_NULL_PTR = 499,          /* null output pointer */
    CUSTOM_E_FAIL = -1                /* rejected or failed (0xFFFFFFFF as a result) */
};

/* Logical port mask: port p is bit p % 32 of word p / 32. */
#define CUSTOM_LPM_WORDS 8
#define CUSTOM_MAX_LPORTS (CUSTOM_LPM_WORDS * 32)

typedef struct custom_lpm {
    uint32_t bits[CUSTOM_LPM_WORDS];
} custom_lpm_t;

/* PoE exists on logical ports 0 to 47 only. */
#define CUSTOM_POE_PORTS 48

/*
 * Driver request record: 84 bytes handed with a request code to glue_util_ioctl.
 * Words 0-5 serve the example feature, board controls and packet-to-CPU requests,
 * bytes 24-70 the PoE requests, words 18-20 the SMI requests. Native byte order.
 */
typedef struct drv_req {
    uint32_t port;            /*  0: logical port (1025, 1089) */
    uint32_t value;           /*  4: setting or result (1026, 1029, 1039, 1090) */
    uint32_t ledMode;         /*  8: LED mode (1028, 1091, 1101) */
    uint32_t ledTestMode;     /* 12: LED test mode (1027) */
    uint32_t rstBtnFunc;      /* 16: reset-button function (1102) */
    uint32_t rstBtnStatus;    /* 20: reset-button pin level (1103) */

    uint8_t poePort;          /* 24 */
    uint8_t poeStatus;        /* 25 */
    uint8_t poeStatusInfo1;   /* 26 */
    uint8_t poeStatusInfo2;   /* 27 */
    uint8_t poeClass;         /* 28 */
    uint8_t poeStatusInfo3;   /* 29 */
    uint8_t poeStatusInfo4;   /* 30 */
    uint8_t reserved31;
    uint16_t poeAllocated;    /* 32: 0.1 W */
    uint16_t poeAllocatedInfo1; /* 34 */
    uint8_t poeSource;        /* 36 */
    uint8_t poeAllocatedInfo2; /* 37 */
    uint8_t poeSelector;      /* 38 */
    uint8_t reserved39;
    uint16_t poeBudget;       /* 40: 0.1 W */
    uint16_t poeBudgetAux;    /* 42 */
    uint16_t poePmInfo1;      /* 44 */
    uint16_t poePmInfo2;      /* 46 */
    uint8_t poePriority;      /* 48: 0 low .. 3 critical */
    uint8_t poeMaxPower;      /* 49: 0.2 W */
    uint8_t poeThresholdType; /* 50: 1 class-base, 2 user-defined */
    uint8_t poeClassificationType; /* 51 */
    uint8_t poePseEnable;     /* 52 */
    uint8_t poeExtInfo1;      /* 53 */
    uint8_t poeCfgInfo1;      /* 54 */
    uint8_t poeExtInfo2;      /* 55 */
    uint8_t poeCfgInfo2;      /* 56 */
    uint8_t poeCfgInfo3;      /* 57 */
    uint8_t poeCfgInfo4;      /* 58 */
    uint8_t poeCfgInfo5;      /* 59 */
    uint8_t poeGlobalEnable;  /* 60 */
    uint8_t reserved61;
    uint16_t poeVoltage;      /* 62: 64.45 mV */
    uint16_t poeCurrent;      /* 64: mA */
    uint16_t poeMeasureInfo;  /* 66 */
    uint16_t poePower;        /* 68: 0.1 W */
    uint8_t poeClass1Tolerance; /* 70 */
    uint8_t reserved71;

    uint32_t smiArg1;         /* 72 */
    uint32_t smiData;         /* 76 */
    uint32_t smiArg2;         /* 80 */
} drv_req_t;

#ifdef __cplusplus
#define CUSTOM_STATIC_ASSERT static_assert
#else
#define CUSTOM_STATIC_ASSERT _Static_assert
#endif
#define CUSTOM_CHECK_SIZE(type, size) CUSTOM_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define CUSTOM_CHECK_OFFSET(type, field, off) \
    CUSTOM_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")

CUSTOM_CHECK_SIZE(drv_req_t, 84);
CUSTOM_CHECK_OFFSET(drv_req_t, port, 0);
CUSTOM_CHECK_OFFSET(drv_req_t, value, 4);
CUSTOM_CHECK_OFFSET(drv_req_t, ledMode, 8);
CUSTOM_CHECK_OFFSET(drv_req_t, ledTestMode, 12);
CUSTOM_CHECK_OFFSET(drv_req_t, rstBtnFunc, 16);
CUSTOM_CHECK_OFFSET(drv_req_t, rstBtnStatus, 20);
CUSTOM_CHECK_OFFSET(drv_req_t, poePort, 24);
CUSTOM_CHECK_OFFSET(drv_req_t, poeStatus, 25);
CUSTOM_CHECK_OFFSET(drv_req_t, poeStatusInfo1, 26);
CUSTOM_CHECK_OFFSET(drv_req_t, poeStatusInfo2, 27);
CUSTOM_CHECK_OFFSET(drv_req_t, poeClass, 28);
CUSTOM_CHECK_OFFSET(drv_req_t, poeStatusInfo3, 29);
CUSTOM_CHECK_OFFSET(drv_req_t, poeStatusInfo4, 30);
CUSTOM_CHECK_OFFSET(drv_req_t, poeAllocated, 32);
CUSTOM_CHECK_OFFSET(drv_req_t, poeAllocatedInfo1, 34);
CUSTOM_CHECK_OFFSET(drv_req_t, poeSource, 36);
CUSTOM_CHECK_OFFSET(drv_req_t, poeAllocatedInfo2, 37);
CUSTOM_CHECK_OFFSET(drv_req_t, poeSelector, 38);
CUSTOM_CHECK_OFFSET(drv_req_t, poeBudget, 40);
CUSTOM_CHECK_OFFSET(drv_req_t, poeBudgetAux, 42);
CUSTOM_CHECK_OFFSET(drv_req_t, poePmInfo1, 44);
CUSTOM_CHECK_OFFSET(drv_req_t, poePmInfo2, 46);
CUSTOM_CHECK_OFFSET(drv_req_t, poePriority, 48);
CUSTOM_CHECK_OFFSET(drv_req_t, poeMaxPower, 49);
CUSTOM_CHECK_OFFSET(drv_req_t, poeThresholdType, 50);
CUSTOM_CHECK_OFFSET(drv_req_t, poeClassificationType, 51);
CUSTOM_CHECK_OFFSET(drv_req_t, poePseEnable, 52);
CUSTOM_CHECK_OFFSET(drv_req_t, poeExtInfo1, 53);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCfgInfo1, 54);
CUSTOM_CHECK_OFFSET(drv_req_t, poeExtInfo2, 55);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCfgInfo2, 56);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCfgInfo3, 57);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCfgInfo4, 58);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCfgInfo5, 59);
CUSTOM_CHECK_OFFSET(drv_req_t, poeGlobalEnable, 60);
CUSTOM_CHECK_OFFSET(drv_req_t, poeVoltage, 62);
CUSTOM_CHECK_OFFSET(drv_req_t, poeCurrent, 64);
CUSTOM_CHECK_OFFSET(drv_req_t, poeMeasureInfo, 66);
CUSTOM_CHECK_OFFSET(drv_req_t, poePower, 68);
CUSTOM_CHECK_OFFSET(drv_req_t, poeClass1Tolerance, 70);
CUSTOM_CHECK_OFFSET(drv_req_t, smiArg1, 72);
CUSTOM_CHECK_OFFSET(drv_req_t, smiData, 76);
CUSTOM_CHECK_OFFSET(drv_req_t, smiArg2, 80);

/* Driver request codes. */
enum drv_req_code {
    DRV_CUSTOM_PORT_FLAG_SET = 1025,
    DRV_CUSTOM_GLOBAL_FLAG_SET = 1026,
    DRV_SYS_LED_TESTMODE_SET = 1027,
    DRV_SYS_LED_MODE_SET = 1028,
    DRV_APC_PKT_TO_CPU_SET = 1029,
    DRV_POE_PORT_PRIORITY_SET = 1030,
    DRV_POE_PORT_MAXPOWER_SET = 1031,
    DRV_POE_PORT_TH_TYPE_SET = 1032,
    DRV_POE_PORT_CLASSIFICATION_SET = 1033,
    DRV_POE_PORT_PSE_ENABLE_SET = 1034,
    DRV_POE_SOURCE_BUDGET_SET = 1035,
    DRV_POE_GLOBAL_PSE_ENABLE_SET = 1036,
    DRV_POE_CLASS1_TOLERANCE_SET = 1037,
    DRV_POE_PORT_RESET_SET = 1038,
    DRV_CPU_RATE_LIMIT_SET = 1039,
    DRV_CUSTOM_PORT_FLAG_GET = 1089,
    DRV_CUSTOM_GLOBAL_FLAG_GET = 1090,
    DRV_SYS_LED_MODE_GET = 1091,
    DRV_POE_PORT_STATUS_GET = 1092,
    DRV_POE_TOTAL_ALLOCATED_GET = 1093,
    DRV_POE_POWER_MANAGEMENT_GET = 1094,
    DRV_POE_PORT_EXT_CONFIG_GET = 1095,
    DRV_POE_PORT_CONFIG_QUERY_GET = 1096,
    DRV_POE_PORT_MEASUREMENTS_GET = 1097,
    DRV_POE_PORT_CONFIG_GET = 1098,
    DRV_POE_GLOBAL_CONFIG_GET = 1099,
    DRV_PORT_LED_MODE_SET = 1101,
    DRV_RSTBTN_FUNC_SET = 1102,
    DRV_RSTBTN_STATUS_GET = 1103,
    DRV_SMI_WRITE = 1104,
    DRV_SMI_READ = 1105
};

#endif
